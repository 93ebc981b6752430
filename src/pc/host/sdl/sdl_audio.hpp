#pragma once
// The host's speakers through an SDL audio device; the device's callback
// runs the sound source on SDL's audio thread.
#include <SDL.h>

#include "pc/host/audio.hpp"

namespace pc {

class SdlAudio final : public AudioSink {
 public:
  SdlAudio();
  ~SdlAudio() override;
  bool Available() const override { return available_; }
  bool Start(int rateHz, AudioSource& source) override;
  void Stop() override;

 private:
  static void Callback(void* self, Uint8* stream, int len);

  bool available_ = false;
  SDL_AudioDeviceID device_ = 0;
  AudioSource* source_ = nullptr;
};

}  // namespace pc
