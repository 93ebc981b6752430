#pragma once
// The sound hardware of the emulated PC: a Sound Blaster at 220h when the
// host has audio, the PC speaker always, and no printer ports.
#include <cstdint>
#include <memory>

#include "pc/host/audio.hpp"

namespace pc {

enum class SoundOutput {
  kPcSpeaker,     // a coarse, speaker-like rendering
  kSoundBlaster,  // 8-bit mono at the mix rate, as that card played it
};

class SoundDevices {
 public:
  explicit SoundDevices(AudioSink& sink);
  ~SoundDevices();
  SoundDevices(const SoundDevices&) = delete;
  SoundDevices& operator=(const SoundDevices&) = delete;

  bool SoundBlasterPresent() const;
  uint16_t SoundBlasterPort() const { return 0x220; }
  int PrinterPortCount() const { return 0; }

  // Plays what source renders through the device at rateHz until Stop.
  // False when the host could not start its audio output.
  bool Play(SoundOutput device, int rateHz, AudioSource& source);
  void Stop();
  bool Playing() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pc
