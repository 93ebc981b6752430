// Palette control: black-outs, DAC blocks that wrap, the fade as the DAC
// holds it at each retrace and how long it takes, the retrace wait, and the
// maximum-scan-line field.
#include "display/palette.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "display/vidmode.hpp"
#include "pc/machine.hpp"
#include "support/test_machine.hpp"

namespace vexil {
namespace {

using Entry = std::array<uint8_t, 3>;

// The palette code is checked by what the DAC and the registers hold afterwards. Each test gets a
// machine of its own, so no colours carry over.
class PaletteTest : public ::testing::Test {
 protected:
  pc::Machine& machine() { return tm.machine(); }
  Entry Dac(uint8_t index) { return machine().vga().DacEntry(index); }

  testing_support::TestMachine tm;
  PaletteControl palette{tm.machine()};
};

TEST_F(PaletteTest, BlackOutThroughPortsKeepsEntryZero) {
  palette.SetMode13h();
  // Entry 0 becomes (10, 20, 0), which is not black, so keeping it can be told from clearing it.
  // The counter is 16 bits wide because an 8-bit one would never reach 256.
  for (uint16_t i = 0; i < 256; ++i) palette.SetDacColour(i, 10, 20, static_cast<uint8_t>(i % 64));
  // A mask other than FFh is set first, to show that the black-out puts it back to FFh.
  machine().Out(0x3C6, 0x0F);
  palette.BlackOutPalette();
  EXPECT_EQ(machine().In(0x3C6), 0xFF) << "PEL mask";
  EXPECT_EQ(Dac(0), (Entry{10, 20, 0}));
  for (int i = 1; i < 256; ++i) ASSERT_EQ(Dac(static_cast<uint8_t>(i)), (Entry{0, 0, 0})) << i;

  // The BIOS variant blacks entry 0 too, which is the difference between the two calls.
  palette.BlackOutPaletteBios();
  EXPECT_EQ(Dac(0), (Entry{0, 0, 0}));
}

TEST_F(PaletteTest, WriteDacBlockWrapsAfterEntry255) {
  for (uint16_t i = 0; i < 256; ++i) palette.SetDacColour(i, 1, 2, 3);
  std::vector<uint8_t> source(300);
  // The values run from 1 to 61, so they fit the DAC's 6 bits and read back unchanged.
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i % 61 + 1);

  palette.WriteDacBlock(200, 100, source);
  for (int i = 0; i < 256; ++i) {
    // Entry 200 is position 0 and entry 255 position 55; the block then goes on at entry 0 with
    // position 56 and ends at entry 43 with position 99. Entry 44 gives 100 and must keep its old
    // colour.
    const int n = (i - 200 + 256) % 256;  // position in the block
    const Entry want =
        n < 100 ? Entry{source[3 * n], source[3 * n + 1], source[3 * n + 2]} : Entry{1, 2, 3};
    ASSERT_EQ(Dac(static_cast<uint8_t>(i)), want) << "entry " << i;
  }

  const pc::Nanoseconds before = machine().NowNs();
  palette.WriteDacBlock(7, 0, source);
  EXPECT_EQ(machine().NowNs(), before) << "a count of 0 writes nothing";
  // A source shorter than the count: only its whole entries.
  palette.WriteDacBlock(50, 10, std::span<const uint8_t>(source).first(7));
  EXPECT_EQ(Dac(50), (Entry{source[0], source[1], source[2]}));
  EXPECT_EQ(Dac(51), (Entry{source[3], source[4], source[5]}));
  EXPECT_EQ(Dac(52), (Entry{1, 2, 3}));
}

TEST_F(PaletteTest, SetMaxScanLineKeepsBitsFiveToSeven) {
  struct Case {
    uint8_t before;
    uint16_t n;
    uint8_t after;
  };
  // The result is the old value's top three bits joined with the low five bits of n. For A3h and
  // FFFFh that is A0h | 1Fh = BFh.
  const Case cases[] = {
      {0x41, 33, 0x41},                   // 33 and 1Fh = 1: mode 13h's own value
      {0xE0, 33, 0xE1}, {0x41, 4, 0x44},  // five scan lines a row
      {0x5F, 0, 0x40},  {0xA3, 0xFFFF, 0xBF},
  };
  palette.SetMode13h();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "n = " << c.n << " over " << int{c.before});
    // One 16-bit write sets index and data together: the low byte selects register 9, the high
    // byte is its new value.
    machine().OutW(0x3D4, static_cast<uint16_t>(c.before << 8 | 0x09));
    palette.SetMaxScanLine(c.n);
    EXPECT_EQ(machine().vga().Crtc(0x09), c.after);
  }
}

TEST_F(PaletteTest, WaitRetraceReturnsAtTheNextRetraceStart) {
  VideoMode video(machine());
  video.SetTweakedMode(kDesktopMode, 376);
  const pc::Nanoseconds frameNs = machine().vga().Timing().frameNs;
  // Lines the clock up with a retrace; the time read next is its start to within one poll, and the
  // cases count from it.
  palette.WaitRetrace();
  pc::Nanoseconds retraceStart = machine().NowNs();

  struct Case {
    const char* name;
    pc::Nanoseconds callAfterRetraceStart;
    bool inRetrace;
  };
  // The first case matters most: a call made during a retrace must let that one end and wait for
  // the following one, not return at once.
  const Case cases[] = {
      {"during a retrace", 20 * pc::kNsPerUs, true},
      {"in the picture", frameNs / 2, false},
      {"just before a retrace", frameNs - 3 * pc::kNsPerUs, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    machine().Wait(retraceStart + c.callAfterRetraceStart - machine().NowNs());
    // This port read costs time itself, so the next retrace start is asked for only after it.
    ASSERT_EQ((machine().In(0x3DA) & 0x08) != 0, c.inRetrace);
    const pc::Nanoseconds next = machine().vga().NextRetraceStartNs(machine().NowNs());
    EXPECT_LT(next - retraceStart, frameNs + pc::kNsPerUs) << "the retrace after this frame's";
    palette.WaitRetrace();
    // The first poll that sees the bit; each poll is one port access.
    EXPECT_GE(machine().NowNs(), next);
    EXPECT_LE(machine().NowNs(), next + pc::cost::kPortAccessNs);
    // The wait has just ended at a retrace, so this time is the base for the next case.
    retraceStart = machine().NowNs();
  }
}

// A host that looks at the DAC each time a retrace begins.
class RetraceWatcher : public pc::Host {
 public:
  pc::Nanoseconds Service(pc::Machine& m) override { return m.NowNs() + 10 * pc::kNsPerMs; }
  // Used as a hook at the start of a retrace. Returning false declines the frame, so FrameComposed
  // has nothing to do.
  bool WantsFrame(pc::Nanoseconds) override {
    if (onRetrace) onRetrace();
    return false;
  }
  void FrameComposed(const pc::FrameBuffer&, pc::Nanoseconds) override {}
  pc::AudioSink& Audio() override { return audio_; }

  std::function<void()> onRetrace;

 private:
  pc::NoAudio audio_;
};

class PaletteFadeTest : public ::testing::Test {
 protected:
  // The machine is built by hand because it needs this fixture's own host, the one that watches
  // retraces.
  PaletteFadeTest() {
    pc::MachineConfig config;
    config.dataDir = std::filesystem::temp_directory_path();
    config.startTime = pc::TimeOfDay{12, 0, 0, 0};
    machine = std::make_unique<pc::Machine>(config, host);
    video = std::make_unique<VideoMode>(*machine);
    palette = std::make_unique<PaletteControl>(*machine);
    palette->PaletteInit();
    video->SetTweakedMode(kDesktopMode, 376);
  }

  // The host is declared first so that it outlives the machine that was given it; members are
  // destroyed in reverse order.
  RetraceWatcher host;
  std::unique_ptr<pc::Machine> machine;
  std::unique_ptr<VideoMode> video;
  std::unique_ptr<PaletteControl> palette;
};

TEST_F(PaletteFadeTest, EachRetraceShowsTheNextStep) {
  Palette target;
  // Entry 0 fades to full white, while entry 255 gets the components 0, 1 and 32 to show how small
  // values round on the way.
  target.fill(63);
  target[3 * 255 + 0] = 0;
  target[3 * 255 + 1] = 1;
  target[3 * 255 + 2] = 32;
  // The DAC must be black beforehand, since the first retrace is seen before the fade has written
  // a step.
  palette->BlackOutPaletteBios();
  std::vector<Entry> seenAt0, seenAt255;
  host.onRetrace = [&] {
    seenAt0.push_back(machine->vga().DacEntry(0));
    seenAt255.push_back(machine->vga().DacEntry(255));
  };
  palette->FadeInPalette(target);
  // The last step is written after the last retrace, so no callback sees it. It is read here by
  // hand, which makes 63 + 1 = 64 samples.
  host.onRetrace = nullptr;
  seenAt0.push_back(machine->vga().DacEntry(0));
  seenAt255.push_back(machine->vga().DacEntry(255));

  // Black at the first retrace, then step k = 2 .. 64 each after its own.
  ASSERT_EQ(seenAt0.size(), 64u);
  EXPECT_EQ(seenAt0[0], (Entry{0, 0, 0}));
  // Step 1 would give 63 * 1 / 64 = 0, still black, so the loop starts at 2. Division rounds down:
  // component 1 stays 0 until k = 64, and 32 * k / 64 is k / 2.
  for (int k = 2; k <= 64; ++k) {
    SCOPED_TRACE(k);
    const uint8_t full = static_cast<uint8_t>(63 * k / 64);  // 1, 2, ..., 63
    EXPECT_EQ(full, k - 1);
    EXPECT_EQ(seenAt0[k - 1], (Entry{full, full, full}));
    EXPECT_EQ(seenAt255[k - 1],
              (Entry{0, static_cast<uint8_t>(k == 64 ? 1 : 0), static_cast<uint8_t>(k / 2)}));
  }
  EXPECT_EQ(std::vector<uint8_t>(palette->PaletteBuffer().begin(),
                                 palette->PaletteBuffer().begin() + 768),
            std::vector<uint8_t>(target.begin(), target.end()));
}

TEST_F(PaletteFadeTest, LastsSixtyThreeFrames) {
  Palette target;
  target.fill(40);
  // Starting right at a retrace makes the first wait a full frame; starting mid-frame would
  // shorten the total below 63 frames.
  palette->WaitRetrace();
  const pc::Nanoseconds start = machine->NowNs();
  palette->FadeInPalette(target);
  const pc::Nanoseconds elapsed = machine->NowNs() - start;
  const pc::Nanoseconds frameNs = machine->vga().Timing().frameNs;
  // Sixty-three retraces, then the last step's 256 entries: 1,024 port writes.
  EXPECT_GE(elapsed, 63 * frameNs);
  // Each entry takes one index write and three component writes, 256 * 4 = 1,024 in all. The limit
  // of 1,100 leaves a little room for the polls.
  EXPECT_LT(elapsed, 63 * frameNs + 1'100 * pc::cost::kPortAccessNs);
  RecordProperty("fadeNs", std::to_string(elapsed));
}

}  // namespace
}  // namespace vexil
