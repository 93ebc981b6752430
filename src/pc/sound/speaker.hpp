#pragma once
// The PC speaker playing sampled sound. Speaker drivers of the day drove the
// cone with pulse-width modulation: the timer (PIT channel 2, 1.19 MHz) gives
// one pulse per sample whose width is the sample's value, so a sample can
// take only as many widths as the timer counts in one sample period, about
// 54 at 22 kHz. The two-inch cone behind the case grille then makes what it
// can of the pulses: hardly any bass, a peak in the upper mids and nothing
// much above 5 kHz.
#include <array>
#include <cstdint>
#include <span>

#include "pc/host/audio.hpp"

namespace pc {

class SpeakerOutput final : public AudioSource {
 public:
  static constexpr int kTimerHz = 1'193'182;

  SpeakerOutput(AudioSource& mix, int rateHz);

  void Render(std::span<int16_t> out) override;

  // Pulse widths either side of the cone's rest position (half the timer
  // counts of one sample period, at most kMaxPulseSteps): a sample becomes
  // one of 2 * PulseSteps() + 1 levels.
  int PulseSteps() const { return pulseSteps_; }
  static constexpr int kMaxPulseSteps = 32;
  // The driver plays the mix louder than it comes, so that music uses more
  // of the few pulse widths; the rare peaks beyond the widest pulse clip.
  static constexpr double kDriverGain = 2.5;

 private:
  // One second-order section of the cone's response (direct form II
  // transposed).
  struct Section {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double z1 = 0, z2 = 0;
    double Process(double x);
  };
  static Section HighPass(double rateHz, double cornerHz, double q);
  static Section LowPass(double rateHz, double cornerHz, double q);
  static Section Peak(double rateHz, double centreHz, double q, double gainDb);

  AudioSource& mix_;
  int pulseSteps_;
  std::array<Section, 3> cone_;
};

}  // namespace pc
