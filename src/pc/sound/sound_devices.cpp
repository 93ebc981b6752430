#include "pc/sound/sound_devices.hpp"

#include "pc/sound/sb_output.hpp"
#include "pc/sound/speaker.hpp"

namespace pc {

struct SoundDevices::Impl {
  explicit Impl(AudioSink& s) : sink(s) {}

  AudioSink& sink;
  // The device's rendering of the player's mix, which the sink pulls from.
  // It is made before the sink starts and dropped after the sink stopped,
  // so the audio thread never sees it change.
  std::unique_ptr<AudioSource> output;
};

SoundDevices::SoundDevices(AudioSink& sink) : impl_(std::make_unique<Impl>(sink)) {}

SoundDevices::~SoundDevices() { Stop(); }

bool SoundDevices::SoundBlasterPresent() const { return impl_->sink.Available(); }

bool SoundDevices::Play(SoundOutput device, int rateHz, AudioSource& source) {
  Stop();
  if (rateHz <= 0) return false;
  switch (device) {
    case SoundOutput::kSoundBlaster:
      if (!SoundBlasterPresent()) return false;
      impl_->output = std::make_unique<SoundBlasterOutput>(source);
      break;
    case SoundOutput::kPcSpeaker:
      impl_->output = std::make_unique<SpeakerOutput>(source, rateHz);
      break;
  }
  if (!impl_->output || !impl_->sink.Start(rateHz, *impl_->output)) {
    impl_->output.reset();
    return false;
  }
  return true;
}

void SoundDevices::Stop() {
  if (!impl_->output) return;
  impl_->sink.Stop();
  impl_->output.reset();
}

bool SoundDevices::Playing() const { return impl_->output != nullptr; }

}  // namespace pc
