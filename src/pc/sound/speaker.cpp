#include "pc/sound/speaker.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pc {

namespace {
// The cone: what passes between its bass roll-off and its treble roll-off,
// with the bump in the upper mids that makes a PC speaker sound tinny.
constexpr double kBassCornerHz = 400;
constexpr double kTrebleCornerHz = 5'000;
constexpr double kBumpHz = 2'800;
constexpr double kBumpDb = 5;
constexpr double kButterworthQ = std::numbers::sqrt2 / 2;
// Headroom for the bump: the loudest pulses come out near full scale.
constexpr double kConeLevel = 0.7;

struct Angle {
  double cosW, alpha;
  Angle(double rateHz, double hz, double q) {
    const double w = 2 * std::numbers::pi * hz / rateHz;
    cosW = std::cos(w);
    alpha = std::sin(w) / (2 * q);
  }
};
}  // namespace

double SpeakerOutput::Section::Process(double x) {
  const double y = b0 * x + z1;
  z1 = b1 * x - a1 * y + z2;
  z2 = b2 * x - a2 * y;
  // Let a fading tail end in true silence instead of denormal numbers.
  if (std::fabs(z1) < 1e-18) z1 = 0;
  if (std::fabs(z2) < 1e-18) z2 = 0;
  return y;
}

SpeakerOutput::Section SpeakerOutput::HighPass(double rateHz, double cornerHz, double q) {
  const Angle a(rateHz, cornerHz, q);
  const double a0 = 1 + a.alpha;
  Section s;
  s.b0 = (1 + a.cosW) / 2 / a0;
  s.b1 = -(1 + a.cosW) / a0;
  s.b2 = s.b0;
  s.a1 = -2 * a.cosW / a0;
  s.a2 = (1 - a.alpha) / a0;
  return s;
}

SpeakerOutput::Section SpeakerOutput::LowPass(double rateHz, double cornerHz, double q) {
  const Angle a(rateHz, cornerHz, q);
  const double a0 = 1 + a.alpha;
  Section s;
  s.b0 = (1 - a.cosW) / 2 / a0;
  s.b1 = (1 - a.cosW) / a0;
  s.b2 = s.b0;
  s.a1 = -2 * a.cosW / a0;
  s.a2 = (1 - a.alpha) / a0;
  return s;
}

SpeakerOutput::Section SpeakerOutput::Peak(double rateHz, double centreHz, double q,
                                           double gainDb) {
  const Angle a(rateHz, centreHz, q);
  const double amp = std::pow(10.0, gainDb / 40);
  const double a0 = 1 + a.alpha / amp;
  Section s;
  s.b0 = (1 + a.alpha * amp) / a0;
  s.b1 = -2 * a.cosW / a0;
  s.b2 = (1 - a.alpha * amp) / a0;
  s.a1 = s.b1;
  s.a2 = (1 - a.alpha / amp) / a0;
  return s;
}

SpeakerOutput::SpeakerOutput(AudioSource& mix, int rateHz) : mix_(mix) {
  const int rate = std::max(rateHz, 4'000);
  pulseSteps_ = std::clamp(kTimerHz / rate / 2, 1, kMaxPulseSteps);
  // Corners stay below the Nyquist frequency at low mix rates.
  const double nyquistSafe = 0.45 * rate;
  cone_ = {HighPass(rate, kBassCornerHz, kButterworthQ),
           Peak(rate, std::min(kBumpHz, nyquistSafe), 1.2, kBumpDb),
           LowPass(rate, std::min(kTrebleCornerHz, nyquistSafe), kButterworthQ)};
}

void SpeakerOutput::Render(std::span<int16_t> out) {
  mix_.Render(out);
  const double steps = pulseSteps_;
  for (int16_t& sample : out) {
    // The pulse width the driver programs for this sample...
    const double width =
        std::clamp(std::round(sample * kDriverGain * steps / 32767.0), -steps, steps);
    // ...and where the cone goes when pushed by it.
    double x = width / steps;
    for (Section& s : cone_) x = s.Process(x);
    sample = static_cast<int16_t>(std::lround(std::clamp(x * kConeLevel, -1.0, 1.0) * 32767.0));
  }
}

}  // namespace pc
