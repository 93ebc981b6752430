#pragma once
// What a Sound Blaster makes of a mix: the card's DAC takes 8-bit unsigned
// mono samples, so every sample the player mixes loses its low byte on the
// way to the speakers.
#include <cstdint>
#include <span>

#include "pc/host/audio.hpp"

namespace pc {

class SoundBlasterOutput final : public AudioSource {
 public:
  explicit SoundBlasterOutput(AudioSource& mix) : mix_(mix) {}

  // Renders the mix and passes each sample through the 8-bit DAC.
  void Render(std::span<int16_t> out) override;

  // A 16-bit signed sample as the byte the card is fed (80h is silence),
  // and that byte as the level the DAC puts out.
  static constexpr uint8_t ToDacByte(int16_t sample) {
    return static_cast<uint8_t>((sample >> 8) + 0x80);
  }
  static constexpr int16_t FromDacByte(uint8_t dacByte) {
    return static_cast<int16_t>((dacByte - 0x80) * 256);
  }

 private:
  AudioSource& mix_;
};

}  // namespace pc
