/*
 * These tests build small ProTracker modules as byte vectors, write them into a test machine's
 * data folder and play them through ModulePlayer. The rendered samples are then measured by peak
 * level and, for repeated passes, compared one by one. Samples are pulled either from the player
 * directly, which is itself an audio source, or through a RecordingSink that the player starts
 * when the chosen device makes sound. ModInit has to run before ModSetup or ModSelectDevice for a
 * Sound Blaster to be found, while volumes may be set before or after the start.
 */
#include "music/modplay.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "pc/machine.hpp"
#include "support/test_machine.hpp"

namespace vexil {
namespace {

using testing_support::TestMachine;

// The ModSetup calls in these tests pass this rate, and kTickSamples holds for this rate alone, so
// the two have to change together.
constexpr int kRate = 22000;
// At the default tempo (125 BPM) a tick is 2.5 / 125 s: 440 samples at 22 kHz.
constexpr size_t kTickSamples = 440;

// ---------------------------------------------------------------------------
// Tiny ProTracker modules, built byte by byte.

struct Cell {
  // Bytes() keeps only the low 12 bits, so 4095 is the largest period that survives.
  uint16_t period = 0;  // 0: no note
  uint8_t sample = 0;   // 1-based, 0: none
  uint8_t effect = 0;
  uint8_t param = 0;
};
using Pattern = std::array<std::array<Cell, 4>, 64>;

// In hex this is 0x1AC: the 1 goes into the low half of a cell's first byte and AC into the second
// byte.
constexpr uint16_t kC3 = 428;

// Bytes() checks nothing, so the fields have to fit the format: a tag of at least four characters,
// at most 31 samples of even length and at most 128 orders. Each order is an index into patterns.
struct TestModule {
  std::string tag = "M.K.";
  std::vector<uint8_t> orders = {0};
  uint8_t restart = 0;
  // One empty pattern is there from the start, so the default order list {0} is valid and a test
  // can fill in cells at once.
  std::vector<Pattern> patterns = {Pattern{}};
  // Each sample loops over its whole length at volume 64.
  std::vector<std::vector<int8_t>> samples;

  // The fixed part is 1084 bytes: a 20-byte title, 31 sample headers of 30 bytes (up to 950), the
  // order count, the restart byte, 128 orders (952 to 1079) and the tag. Patterns of 64 * 4 * 4 =
  // 1024 bytes follow, then the sample data in header order. ToneModule() comes to 1084 + 1024 +
  // 32 = 2140 bytes.
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> b(1084, 0);
    std::copy_n("tiny", 4, b.begin());
    for (size_t i = 0; i < samples.size(); ++i) {
      uint8_t* h = &b[20 + 30 * i];
      // Lengths are stored in 16-bit words, high byte first: 32 bytes become 16 words, written as
      // 0, 16. An odd length would be rounded down here while its last byte was still appended,
      // which shifts the data of the samples after it.
      const size_t words = samples[i].size() / 2;
      h[22] = static_cast<uint8_t>(words >> 8);
      h[23] = static_cast<uint8_t>(words);
      h[25] = 64;                                // volume
      h[28] = static_cast<uint8_t>(words >> 8);  // loop over all of it
      h[29] = static_cast<uint8_t>(words);
    }
    b[950] = static_cast<uint8_t>(orders.size());
    b[951] = restart;
    // The table has room for 128 orders; a longer list would run into the tag at 1080.
    std::copy(orders.begin(), orders.end(), b.begin() + 952);
    std::copy_n(tag.begin(), 4, b.begin() + 1080);
    for (const Pattern& p : patterns) {
      for (const auto& row : p) {
        for (const Cell& c : row) {
          // The sample number is split over two bytes, its high half above the period's top four
          // bits and its low half above the effect. Period 428 with sample 1 and no effect gives
          // 01 AC 10 00.
          b.push_back(static_cast<uint8_t>((c.sample & 0xF0) | ((c.period >> 8) & 0x0F)));
          b.push_back(static_cast<uint8_t>(c.period));
          b.push_back(static_cast<uint8_t>(((c.sample & 0x0F) << 4) | (c.effect & 0x0F)));
          b.push_back(c.param);
        }
      }
    }
    for (const auto& s : samples) {
      for (int8_t v : s) b.push_back(static_cast<uint8_t>(v));
    }
    return b;
  }
};

// The first half is at level and the second at -level, so the default is 16 values of 100 and then
// 16 of -100. The length should be even, for equal halves and because the header counts words.
std::vector<int8_t> Square(size_t length = 32, int8_t level = 100) {
  std::vector<int8_t> s(length);
  for (size_t i = 0; i < length; ++i) s[i] = i < length / 2 ? level : static_cast<int8_t>(-level);
  return s;
}

// One row of a square-wave tone on channel 1, then the pattern ends.
TestModule ToneModule() {
  // The break on channel 2 ends the pattern after row 0. At the default speed of 6 ticks a row,
  // the whole song lasts 6 * 440 = 2640 samples.
  TestModule m;
  m.samples = {Square()};
  m.patterns[0][0][0] = {kC3, 1, 0, 0};
  m.patterns[0][0][1] = {0, 0, 0xD, 0};  // pattern break
  return m;
}

// Rendering moves the source forward, so successive calls return successive stretches of the song.
std::vector<int16_t> Pull(pc::AudioSource& source, size_t count) {
  std::vector<int16_t> out(count);
  source.Render(out);
  return out;
}

// The range excludes to and is cut at the end of v; an empty range gives 0. Widening to int before
// abs keeps -32768 from overflowing, since it becomes 32768.
int Peak(const std::vector<int16_t>& v, size_t from, size_t to) {
  int peak = 0;
  for (size_t i = from; i < to && i < v.size(); ++i) peak = std::max(peak, std::abs(int{v[i]}));
  return peak;
}

// ---------------------------------------------------------------------------
// A PC whose host has a sound device: the sink hands out what its source
// renders when the test pulls.

class RecordingSink final : public pc::AudioSink {
 public:
  explicit RecordingSink(bool available) : available_(available) {}
  bool Available() const override { return available_; }
  // Only the address is kept, so the source has to stay alive until Stop() or until the last
  // Pull().
  bool Start(int rateHz, pc::AudioSource& source) override {
    rateHz_ = rateHz;
    source_ = &source;
    return true;
  }
  // Dropping the source is what makes Started() false and later pulls silent. The rate stays, and
  // a repeated call changes nothing.
  void Stop() override { source_ = nullptr; }

  bool Started() const { return source_ != nullptr; }
  int RateHz() const { return rateHz_; }
  std::vector<int16_t> Pull(size_t count) {
    std::vector<int16_t> out(count, 0);
    // Without a source the buffer keeps the zeros it was created with.
    if (source_ != nullptr) source_->Render(out);
    return out;
  }

 private:
  bool available_;
  int rateHz_ = 0;
  pc::AudioSource* source_ = nullptr;
};

class SoundHost final : public pc::Host {
 public:
  explicit SoundHost(pc::AudioSink& sink) : sink_(sink) {}
  // The returned time is always 10 ms after the machine's present time, so it never lies in the
  // past.
  pc::Nanoseconds Service(pc::Machine& m) override { return m.NowNs() + 10 * pc::kNsPerMs; }
  bool WantsFrame(pc::Nanoseconds) override { return false; }
  void FrameComposed(const pc::FrameBuffer&, pc::Nanoseconds) override {}
  pc::AudioSink& Audio() override { return sink_; }

 private:
  pc::AudioSink& sink_;
};

// A machine on files' data folder whose host has audio when soundBlaster.
struct SoundMachine {
  // Members are built in the order they are declared, not in the order of this list: files has to
  // exist before its folder goes into the config, and host needs sink. Destruction runs backwards,
  // so the machine goes before the host, sink and folder it uses. Keep the declarations in this
  // order.
  explicit SoundMachine(bool soundBlaster)
      : sink(soundBlaster), host(sink), machine(Config(files.dataDir()), host) {}
  static pc::MachineConfig Config(const std::filesystem::path& dir) {
    pc::MachineConfig c;
    c.dataDir = dir;
    c.startTime = pc::TimeOfDay{12, 0, 0, 0};
    return c;
  }
  TestMachine files;
  RecordingSink sink;
  SoundHost host;
  pc::Machine machine;
};

// ---------------------------------------------------------------------------
// Loading: the statuses ModSetup reports.

TEST(ModulePlayerSetup, StatusTellsWhyAFileDoesNotPlay) {
  // The broken files below are derived from this working one, so each differs from a playable
  // module in a single respect.
  const std::vector<uint8_t> tone = ToneModule().Bytes();
  std::vector<uint8_t> noTag = tone;
  std::copy_n("ABCD", 4, noTag.begin() + 1080);
  TestModule eight = ToneModule();
  eight.tag = "8CHN";
  TestModule startrekker = ToneModule();
  startrekker.tag = "FLT4";
  // Samples of 128 KB each: four still fit beside the mixer, five do not.
  auto big = [](int samples) {
    TestModule m = ToneModule();
    // 131070 bytes are 65535 words, the longest sample a 16-bit length can express. Four make
    // 524,280 bytes and five 655,350.
    m.samples.assign(samples, Square(131070));
    return m.Bytes();
  };

  struct Case {
    const char* what;
    std::optional<std::vector<uint8_t>> file;  // nothing: there is no file
    int16_t status;
  };
  const Case cases[] = {
      {"no file", std::nullopt, ModulePlayer::kNotLoadable},
      {"empty file", std::vector<uint8_t>{}, ModulePlayer::kNotLoadable},
      {"text file", std::vector<uint8_t>(2000, 'x'), ModulePlayer::kNotLoadable},
      {"header only", std::vector<uint8_t>(tone.begin(), tone.begin() + 1084),
       ModulePlayer::kNotLoadable},
      {"sample data cut short", std::vector<uint8_t>(tone.begin(), tone.end() - 10),
       ModulePlayer::kNotLoadable},
      {"no format tag", noTag, ModulePlayer::kNotLoadable},
      {"eight channels", eight.Bytes(), ModulePlayer::kNotLoadable},
      {"tiny module", tone, ModulePlayer::kPlaying},
      {"four-channel Startrekker", startrekker.Bytes(), ModulePlayer::kPlaying},
      {"512 KB of samples", big(4), ModulePlayer::kPlaying},
      {"640 KB of samples", big(5), ModulePlayer::kOutOfMemory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestMachine t;
    // A missing file and an empty one are separate cases: nullopt writes nothing, while an empty
    // vector creates a file of zero bytes.
    if (c.file) t.WriteFile("hypn.mod", *c.file);
    ModulePlayer player(t.machine());
    int16_t status = -1;
    player.ModSetup(status, ModulePlayer::kNoSound, kRate, 0, 4, "hypn.mod");
    EXPECT_EQ(status, c.status);
    // Playing() has to agree with the status, so a failed setup must not leave the player half
    // started.
    EXPECT_EQ(player.Playing(), c.status == ModulePlayer::kPlaying);
  }
}

TEST(ModulePlayerSetup, SecondStartReportsPlayingAndStopIsIdempotent) {
  TestMachine t;
  t.WriteFile("hypn.mod", ToneModule().Bytes());
  t.WriteFile("other.mod", ToneModule().Bytes());
  ModulePlayer player(t.machine());

  player.ModStop();  // nothing plays: nothing happens
  int16_t status = -1;
  // The file was written as hypn.mod; the capitals show that the player finds it without regard to
  // case.
  player.ModSetup(status, ModulePlayer::kPcSpeaker, kRate, 0, 4, "HYPN.MOD");
  ASSERT_EQ(status, ModulePlayer::kPlaying);
  // The refused call must leave the first song running, which the Playing() check after it
  // confirms.
  player.ModSetup(status, ModulePlayer::kPcSpeaker, kRate, 0, 4, "other.mod");
  EXPECT_EQ(status, ModulePlayer::kAlreadyPlaying);
  EXPECT_TRUE(player.Playing());

  player.ModStop();
  EXPECT_FALSE(player.Playing());
  // A stopped player can still be pulled from, and delivers zeros.
  EXPECT_EQ(Peak(Pull(player, 4 * kTickSamples), 0, 4 * kTickSamples), 0);
  player.ModStop();
  EXPECT_FALSE(player.Playing());

  // Stopped, it starts again.
  player.ModSetup(status, ModulePlayer::kPcSpeaker, kRate, 0, 4, "other.mod");
  EXPECT_EQ(status, ModulePlayer::kPlaying);
  EXPECT_GT(Peak(Pull(player, 4 * kTickSamples), 0, 4 * kTickSamples), 1000);
}

// ---------------------------------------------------------------------------
// Playing: the song starts again from its first position, forever.

// Order 0 plays a tone for one row; order 1 silences it for one row. Where
// libxmp by itself would go on after the end differs per case; the player
// always goes back to order 0.
TEST(ModulePlayerLoop, SongStartsAgainFromItsFirstPositionForever) {
  struct Case {
    const char* what;
    uint8_t restart;  // the module's restart byte
    Cell ending;      // on channel 3 in order 1
    uint16_t loop;
    // Two rows of 6 ticks make 12, or 5280 samples. With effect F and parameter 3 in order 1, that
    // row takes 3 ticks, so the song is 6 + 3 = 9 ticks, or 3960 samples.
    size_t cycleTicks;  // the song's length
  };
  const Case cases[] = {
      {"end of orders, restart byte at order 1", 1, {}, 4, 12},
      {"jump back to order 1", 0, {0, 0, 0xB, 1}, 4, 12},
      // Native looping would keep speed 3 for order 0 too; a restart does not.
      {"speed change near the end", 0, {0, 0, 0xF, 3}, 4, 9},
      {"loop 0: the song plays once", 0, {}, 0, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestModule m = ToneModule();
    m.orders = {0, 1};
    m.restart = c.restart;
    m.patterns.push_back(Pattern{});
    // The looped sample would go on sounding through order 1, so its channel is turned down
    // explicitly.
    m.patterns[1][0][0] = {0, 0, 0xC, 0};  // volume 0
    // The pattern break sits on channel 2 because channel 3 is kept for the ending under test;
    // both take effect on the same row.
    m.patterns[1][0][1] = {0, 0, 0xD, 0};
    m.patterns[1][0][2] = c.ending;
    TestMachine t;
    t.WriteFile("hypn.mod", m.Bytes());
    ModulePlayer player(t.machine());
    int16_t status = -1;
    player.ModSetup(status, ModulePlayer::kNoSound, kRate, 0, c.loop, "hypn.mod");
    ASSERT_EQ(status, ModulePlayer::kPlaying);

    const size_t cycle = c.cycleTicks * kTickSamples;
    const size_t toneEnd = 6 * kTickSamples;
    constexpr int kCycles = 12;
    // Odd-sized pulls, as an audio device makes them.
    std::vector<int16_t> audio;
    while (audio.size() < kCycles * cycle) {
      // The size depends on how much has been collected: 1000 first, then 1000 + 1000 % 777 =
      // 1223, and never more than 1776. Pull boundaries therefore fall at changing places within
      // ticks and cycles.
      const std::vector<int16_t> part = Pull(player, 1000 + audio.size() % 777);
      audio.insert(audio.end(), part.begin(), part.end());
    }
    for (int k = 0; k < kCycles; ++k) {
      SCOPED_TRACE("cycle " + std::to_string(k));
      const size_t at = k * cycle;
      const bool sounds = c.loop == 4 || k == 0;
      // The tone fills the first 2640 samples of a cycle; 20 are left out at either end so that
      // the edges do not decide the result.
      EXPECT_EQ(Peak(audio, at + 20, at + toneEnd - 20) > 1000, sounds);
      // For a 12-tick song this covers samples 2740 to 5274 of the cycle. The 100 skipped samples
      // let the tone die away, and a small remainder below 50 is accepted.
      EXPECT_LT(Peak(audio, at + toneEnd + 100, at + cycle - 5), 50);
      // Cycle 1 is the reference, not cycle 0, which follows the start and not a restart. The last
      // comparison ends at 12 * cycle, which the loop above has made sure is there.
      if (c.loop == 4 && k >= 2) {
        // Every repetition after the first is the same to the sample.
        EXPECT_TRUE(
            std::equal(audio.begin() + cycle, audio.begin() + 2 * cycle, audio.begin() + at));
      }
    }
  }
}

TEST(ModulePlayerVolume, ChannelVolumesScaleFromZeroTo255) {
  struct Case {
    uint8_t volume;
    double share;  // of the full-volume peak
  };
  const Case cases[] = {{255, 1.0}, {128, 0.5}, {64, 0.25}, {0, 0.0}};
  // Each call uses a new machine and player, so no volume carries over from one measurement to the
  // next. The flag chooses whether the volume is set before or after ModSetup, and both must give
  // the same level.
  auto peakAt = [](uint8_t volume, bool whilePlaying) {
    TestMachine t;
    t.WriteFile("hypn.mod", ToneModule().Bytes());
    ModulePlayer player(t.machine());
    if (!whilePlaying) player.ModVolume(volume, 255, 255, 255);
    int16_t status = -1;
    player.ModSetup(status, ModulePlayer::kNoSound, kRate, 0, 4, "hypn.mod");
    if (whilePlaying) player.ModVolume(volume, 255, 255, 255);
    const std::vector<int16_t> audio = Pull(player, 6 * kTickSamples);
    // The first tick is left out of the measurement, which covers samples 440 to 2639.
    return Peak(audio, kTickSamples, 6 * kTickSamples);
  };
  const int full = peakAt(255, false);
  ASSERT_GT(full, 1000);
  for (const Case& c : cases) {
    for (bool whilePlaying : {false, true}) {
      SCOPED_TRACE(std::to_string(c.volume) + (whilePlaying ? " while playing" : " before"));
      // The shares are rounded: 128 / 255 is 0.502 and 64 / 255 is 0.251. The tolerance of 3% of
      // the full peak covers this.
      EXPECT_NEAR(peakAt(c.volume, whilePlaying), c.share * full, 0.03 * full);
    }
  }
}

// ---------------------------------------------------------------------------
// Devices: the list, the choice and where the music goes.

std::string ScreenOf(pc::Machine& m) { return m.console().ScreenText(); }

TEST(ModulePlayerDevices, ListShowsUsableDevicesAndTakesOnlyTheirLetters) {
  const pc::KeyStroke ctrlF4{0x61, 0};  // comes as 0, then 61h: an "a"
  auto keys = [](std::string text) {
    std::vector<pc::KeyStroke> k;
    for (char c : text) k.push_back(pc::KeyForCharacter(static_cast<uint8_t>(c)));
    return k;
  };
  struct Case {
    const char* what;
    bool soundBlaster;
    bool init;
    // They are queued before the call, and each row ends with the lower-case letter of a listed
    // device, so there is always a valid choice to reach.
    std::vector<pc::KeyStroke> keys;
    // Letters count from a, so a is device 0 and h is 7. The p of No sound stands for entry 15 but
    // is reported as 255.
    uint16_t device;
    std::string screen;
  };
  std::vector<pc::KeyStroke> extendedThenP = {ctrlF4};
  extendedThenP.push_back(pc::KeyForCharacter('p'));
  const Case cases[] = {
      {"before detection only the speaker and silence", true, false, keys("hbAa"), 0,
       "a.    PC Speaker\n"
       "p.    No sound\n"
       "\n"
       "Select an output device : a\n"},
      {"a Sound Blaster answers at 220h", true, true, keys("Hbzqh"), 7,
       "a.    PC Speaker\n"
       "h.    Sound Blaster   (220)\n"
       "p.    No sound\n"
       "\n"
       "Select an output device : h\n"},
      {"no Sound Blaster; No sound echoes nothing", false, true, keys("hp"), 255,
       "a.    PC Speaker\n"
       "p.    No sound\n"
       "\n"
       "Select an output device :\n"},
      {"the scan code of an extended key is no letter", true, true, extendedThenP, 255,
       "a.    PC Speaker\n"
       "h.    Sound Blaster   (220)\n"
       "p.    No sound\n"
       "\n"
       "Select an output device :\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SoundMachine s(c.soundBlaster);
    s.machine.console().ClrScr();
    ModulePlayer player(s.machine);
    if (c.init) player.ModInit();
    for (const pc::KeyStroke& k : c.keys) s.machine.keyboard().Push(k);
    // No row expects 1234, so a call that failed to set the device would be noticed.
    uint16_t device = 1234;
    player.ModSelectDevice(device);
    EXPECT_EQ(device, c.device);
    EXPECT_EQ(ScreenOf(s.machine), c.screen);
    // The cursor stands at the start of the line below the prompt.
    EXPECT_EQ(s.machine.console().WhereX(), 1);
    EXPECT_TRUE(s.machine.keyboard().Empty());
  }
}

TEST(ModulePlayerDevices, NamesAreTwentyOneCharacters) {
  TestMachine t;
  ModulePlayer player(t.machine());
  for (uint16_t d = 0; d < ModulePlayer::kDeviceCount; ++d) {
    EXPECT_EQ(player.DeviceName(d).size(), 21u) << d;
  }
  // The trailing blanks belong to the name: 19 characters and 2 blanks make the 21.
  EXPECT_EQ(player.DeviceName(9), "Stereo D/A User Def  ");
  EXPECT_EQ(player.DeviceName(10), "\"Stereo-on-1\"  (LPT?)");
}

TEST(ModulePlayerDevices, SetupTakesTheNextUsableDevice) {
  struct Case {
    const char* what;
    bool soundBlaster;
    bool init;
    // A device that cannot be used passes the request on to the next one that can: 1 and 6 end at
    // 7 when a Sound Blaster was found, 8 goes on to 15, and 16 wraps round to 0. The value 255 is
    // kept as it is.
    uint16_t asked;
    uint16_t plays;
    bool audible;
  };
  const Case cases[] = {
      {"Sound Blaster found", true, true, 7, 7, true},
      {"Sound Blaster absent: on to No sound", false, true, 7, 15, false},
      {"before detection nothing is found", true, false, 7, 15, false},
      {"reserved entry", true, true, 6, 7, true},
      {"printer port D/A", true, true, 1, 7, true},
      {"user-defined D/A", true, true, 8, 15, false},
      {"PC speaker", false, true, 0, 0, true},
      {"No sound", true, true, 15, 15, false},
      {"255 plays nothing", true, true, 255, 255, false},
      {"past the list: round to the speaker", true, true, 16, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SoundMachine s(c.soundBlaster);
    s.files.WriteFile("hypn.mod", ToneModule().Bytes());
    ModulePlayer player(s.machine);
    if (c.init) player.ModInit();
    int16_t status = -1;
    player.ModSetup(status, c.asked, kRate, 0, 4, "hypn.mod");
    // Setup reports kPlaying even where nothing will be heard; only the sink shows the difference.
    ASSERT_EQ(status, ModulePlayer::kPlaying);
    EXPECT_EQ(player.OutputDevice(), c.plays);
    EXPECT_EQ(s.sink.Started(), c.audible);
    if (c.audible) {
      EXPECT_EQ(s.sink.RateHz(), kRate);
      EXPECT_GT(Peak(s.sink.Pull(6 * kTickSamples), 0, 6 * kTickSamples), 1000);
    }
    player.ModStop();
    EXPECT_FALSE(s.sink.Started());
  }
}

TEST(ModulePlayerDevices, SoundBlasterPlaysTheMixInEightBits) {
  SoundMachine s(true);
  s.files.WriteFile("hypn.mod", ToneModule().Bytes());
  ModulePlayer player(s.machine);
  player.ModInit();
  player.ModVolume(200, 255, 255, 255);  // a level that is no multiple of 256
  int16_t status = -1;
  player.ModSetup(status, ModulePlayer::kSoundBlaster, kRate, 0, 4, "hypn.mod");
  ASSERT_EQ(status, ModulePlayer::kPlaying);
  const std::vector<int16_t> audio = s.sink.Pull(20 * kTickSamples);
  // Silence would pass the check below, as 0 is a multiple of 256, so the signal has to be shown
  // to be there first.
  ASSERT_GT(Peak(audio, 0, audio.size()), 1000);
  // An 8-bit value widened to 16 bits has a low byte of zero. This works for negative samples too:
  // -512 % 256 is 0, while -300 % 256 is -44.
  for (int16_t v : audio) ASSERT_EQ(v % 256, 0) << v;
  player.ModStop();
  player.ModStop();
  EXPECT_FALSE(s.sink.Started());
}

}  // namespace
}  // namespace vexil
