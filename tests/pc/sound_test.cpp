/*
 * Checks the sound outputs by feeding them computed waves and examining the samples that come out.
 * Sound Blaster output is pulled through a fake host sink and compared sample by sample, while the
 * speaker is rendered directly and judged by the strength of single frequencies. The sources count
 * their samples across calls, so consecutive renders continue one wave. SoundDevices stops its
 * sink when destroyed, so the sink has to be declared first and outlive it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "pc/sound/sb_output.hpp"
#include "pc/sound/sound_devices.hpp"
#include "pc/sound/speaker.hpp"

namespace pc {
namespace {

constexpr int kRate = 22000;

// The host's side: records starts and stops, and pulls on demand.
class FakeSink final : public AudioSink {
 public:
  explicit FakeSink(bool available) : available_(available) {}
  bool Available() const override { return available_; }
  bool Start(int rateHz, AudioSource& source) override {
    if (!available_) return false;
    log.push_back("start " + std::to_string(rateHz));
    // Only a pointer is kept, so the source must live until Stop or for as long as samples are
    // pulled.
    source_ = &source;
    return true;
  }
  void Stop() override {
    log.push_back("stop");
    source_ = nullptr;
  }
  std::vector<int16_t> Pull(size_t count) {
    // Without a source the buffer stays at zero, so a pull after Stop reads as silence.
    std::vector<int16_t> out(count, 0);
    if (source_ != nullptr) source_->Render(out);
    return out;
  }

  std::vector<std::string> log;

 private:
  bool available_;
  AudioSource* source_ = nullptr;
};

class Sine final : public AudioSource {
 public:
  Sine(double hz, double amplitude)
      : step_(2 * std::numbers::pi * hz / kRate), amplitude_(amplitude) {}
  void Render(std::span<int16_t> out) override {
    for (int16_t& s : out)
      s = static_cast<int16_t>(std::lround(amplitude_ * std::sin(step_ * n_++)));
  }

 private:
  double step_, amplitude_;
  // Keeps the phase between calls; restarting at 0 would put a jump between the settling block and
  // the measured one.
  long n_ = 0;
};

// Every 16-bit value once, from the lowest up.
class Ramp final : public AudioSource {
 public:
  void Render(std::span<int16_t> out) override {
    // Runs from -32768 at count 0 to 32767 at count 65535, so a pull of 65536 samples covers the
    // whole range exactly once.
    for (int16_t& s : out) s = static_cast<int16_t>(next_++ - 32768);
  }

 private:
  int next_ = 0;
};

// The amplitude of the hz component of v (a long stretch, so leakage is small).
double AmplitudeAt(const std::vector<int16_t>& v, double hz) {
  // Correlates the samples with a cosine and a sine of the wanted frequency. The hypotenuse of
  // both sums removes the phase, and 2 / N scales the result to the peak amplitude. Over one
  // second at kRate, a whole number of hertz completes whole cycles.
  double re = 0, im = 0;
  const double step = 2 * std::numbers::pi * hz / kRate;
  for (size_t i = 0; i < v.size(); ++i) {
    re += v[i] * std::cos(step * static_cast<double>(i));
    im += v[i] * std::sin(step * static_cast<double>(i));
  }
  return 2 * std::hypot(re, im) / static_cast<double>(v.size());
}

// What the speaker makes of a sine, once its filters have settled.
std::vector<int16_t> Speaker(double hz, double amplitude, size_t count = kRate) {
  Sine sine(hz, amplitude);
  SpeakerOutput speaker(sine, kRate);
  // 4000 samples, about 0.18 s at 22000 Hz, are rendered and dropped. The same sine and speaker
  // then go on, so the filters keep their state.
  std::vector<int16_t> settle(4000);
  speaker.Render(settle);
  std::vector<int16_t> out(count);
  speaker.Render(out);
  return out;
}

TEST(SoundDevices, SoundBlasterAnswersOnlyWhenTheHostHasAudio) {
  for (bool audio : {false, true}) {
    SCOPED_TRACE(audio ? "host with audio" : "host without audio");
    FakeSink sink(audio);
    SoundDevices devices(sink);
    Ramp mix;
    EXPECT_EQ(devices.SoundBlasterPresent(), audio);
    EXPECT_EQ(devices.SoundBlasterPort(), 0x220);
    EXPECT_EQ(devices.Play(SoundOutput::kSoundBlaster, kRate, mix), audio);
    EXPECT_EQ(devices.Playing(), audio);
    // The speaker is also played through the host's audio, so it fails without it just as the card
    // does.
    EXPECT_EQ(devices.Play(SoundOutput::kPcSpeaker, kRate, mix), audio);
    EXPECT_EQ(devices.Playing(), audio);
  }
}

TEST(SoundDevices, PlayReplacesWhatPlaysAndStopEndsIt) {
  FakeSink sink(true);
  Ramp mix;
  {
    SoundDevices devices(sink);
    ASSERT_TRUE(devices.Play(SoundOutput::kSoundBlaster, kRate, mix));
    // Starting a second output first stops the running one, which is why the log has a "stop"
    // between the two starts.
    ASSERT_TRUE(devices.Play(SoundOutput::kPcSpeaker, 11025, mix));
    devices.Stop();
    EXPECT_FALSE(devices.Playing());
    EXPECT_EQ(sink.Pull(16), std::vector<int16_t>(16, 0));
    // Stopping when nothing plays must not reach the sink: the log holds no second "stop" in a
    // row.
    devices.Stop();
    ASSERT_TRUE(devices.Play(SoundOutput::kSoundBlaster, kRate, mix));
  }  // going away stops the sink
  EXPECT_EQ(sink.log, (std::vector<std::string>{"start 22000", "stop", "start 11025", "stop",
                                                "start 22000", "stop"}));
}

TEST(SoundBlasterOutput, CardPlaysEachSampleInEightBits) {
  // The signed sample is shifted to an unsigned byte centred on 80h and keeps only its high byte.
  // Rounding goes down, not towards zero, so -1 gives 7Fh.
  EXPECT_EQ(SoundBlasterOutput::ToDacByte(0), 0x80);
  EXPECT_EQ(SoundBlasterOutput::ToDacByte(-32768), 0x00);
  EXPECT_EQ(SoundBlasterOutput::ToDacByte(32767), 0xFF);
  EXPECT_EQ(SoundBlasterOutput::ToDacByte(-1), 0x7F);

  FakeSink sink(true);
  SoundDevices devices(sink);
  Ramp mix;
  ASSERT_TRUE(devices.Play(SoundOutput::kSoundBlaster, kRate, mix));
  const std::vector<int16_t> out = sink.Pull(65536);
  for (int i = 0; i < 65536; ++i) {
    const int in = i - 32768;
    // The low byte is gone: each level stands for the 256 inputs above it.
    ASSERT_EQ(out[i], (in >> 8) * 256) << in;
  }
}

TEST(SpeakerOutput, SilenceStaysSilentAndDetailBelowOnePulseStepIsLost) {
  Sine none(1000, 0);
  SpeakerOutput speaker(none, kRate);
  ASSERT_EQ(speaker.PulseSteps(), SpeakerOutput::kTimerHz / kRate / 2);
  // Filled with 1 so that a sample Render leaves unwritten would show up against the expected
  // zeros.
  std::vector<int16_t> out(kRate, 1);
  speaker.Render(out);
  EXPECT_EQ(out, std::vector<int16_t>(kRate, 0));

  // Quieter than half a pulse step: the driver programs the rest position.
  const double halfStep = 32767.0 / SpeakerOutput::kDriverGain / speaker.PulseSteps() / 2;
  // At 0.9 of half a step each sample rounds to the rest position, so the output is exactly zero.
  // At three half steps the peaks do move the pulse, and the tone must come through.
  EXPECT_EQ(Speaker(1000, 0.9 * halfStep), std::vector<int16_t>(kRate, 0));
  EXPECT_GT(AmplitudeAt(Speaker(1000, 3 * halfStep), 1000), halfStep);
}

TEST(SpeakerOutput, ToneComesThroughTheSmallConeWithoutBassOrTreble) {
  const double amplitude = 8000;
  const double mid = AmplitudeAt(Speaker(1500, amplitude), 1500);
  EXPECT_GT(mid, amplitude);
  // Bass and treble are measured against the 1500 Hz result, not the input, so the driver's gain
  // cancels out of the comparison.
  EXPECT_LT(AmplitudeAt(Speaker(60, amplitude), 60), 0.1 * mid);
  EXPECT_LT(AmplitudeAt(Speaker(9000, amplitude), 9000), 0.4 * mid);

  // Musical, not noise: a tone stays that tone, and little else.
  const std::vector<int16_t> out = Speaker(1000, amplitude);
  const double a = AmplitudeAt(out, 1000);
  double total = 0;
  for (int16_t s : out) total += static_cast<double>(s) * s;
  // A sine with peak a has a mean square of a * a / 2; times the sample count this is the tone's
  // share of the summed squares. Harmonics, quantising noise and any offset together must stay
  // below 5 percent.
  const double toneEnergy = a * a / 2 * static_cast<double>(out.size());
  EXPECT_GT(toneEnergy, 0.95 * total);
}

}  // namespace
}  // namespace pc
