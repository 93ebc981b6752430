#pragma once
// The boundary between the emulated sound devices and the host's speakers.
#include <cstdint>
#include <span>

namespace pc {

// Something that produces mono 16-bit samples at the rate it was started
// with. Render runs on the host's audio thread (SDL) or in step with virtual
// time (headless); it must fill the whole span.
class AudioSource {
 public:
  virtual ~AudioSource() = default;
  virtual void Render(std::span<int16_t> out) = 0;
};

// The host's audio output. Start and Stop come from the emulated PC's thread.
class AudioSink {
 public:
  virtual ~AudioSink() = default;
  // False when the host has no audio device: the PC then has no sound card.
  virtual bool Available() const = 0;
  // Starts pulling from source at rateHz until Stop. Returns false when the
  // device could not be opened.
  virtual bool Start(int rateHz, AudioSource& source) = 0;
  // Stops pulling; when it returns, Render is not running and will not run.
  virtual void Stop() = 0;
};

// A sink for machines without audio (and for tests).
class NoAudio final : public AudioSink {
 public:
  bool Available() const override { return false; }
  bool Start(int, AudioSource&) override { return false; }
  void Stop() override {}
};

}  // namespace pc
