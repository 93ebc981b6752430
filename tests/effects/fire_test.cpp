// The fire: its palette, the averaging rule with its edges, the seeds as the
// run-time's generator draws them, where the copy lands on the stretched
// mode 13h screen, and the whole effect as the adapter sees it from the
// host's side: how long it burns, what it shows and how it ends.
#include "effects/fire.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "display/palette.hpp"
#include "display/vidmode.hpp"
#include "pc/host/capture.hpp"
#include "pc/machine.hpp"
#include "pc/vga/dac.hpp"
#include "support/test_machine.hpp"

namespace vexil {
namespace {

using Entry = std::array<uint8_t, 3>;
constexpr int kCols = FireEffect::kColumns;
constexpr int kScanLinesPerRow = 5;

constexpr std::size_t Cell(int row, int column) {
  return static_cast<std::size_t>(row) * kCols + static_cast<std::size_t>(column);
}

uint32_t Rgb(const Entry& e) {
  return uint32_t{pc::vga::Widen6To8(e[0])} << 16 | uint32_t{pc::vga::Widen6To8(e[1])} << 8 |
         pc::vga::Widen6To8(e[2]);
}

class FireTest : public ::testing::Test {
 protected:
  pc::Machine& machine() { return tm.machine(); }

  testing_support::TestMachine tm;
  PaletteControl palette{tm.machine()};
  VideoMode video{tm.machine()};
  FireEffect fire{tm.machine(), palette, video};
};

TEST_F(FireTest, PaletteRunsFromBlackThroughRedAndYellowToNearWhite) {
  struct Case {
    int index;
    Entry rgb;
  };
  const Case cases[] = {
      {0, {0, 0, 0}},      {1, {4, 0, 0}},      {15, {60, 0, 0}},    {16, {60, 1, 0}},
      {78, {60, 63, 0}},   {79, {60, 63, 0}},   {80, {60, 63, 0}},   {81, {60, 63, 1}},
      {200, {60, 63, 40}}, {254, {60, 63, 58}}, {255, {60, 63, 59}},
  };
  fire.BuildFirePalette();
  const Palette& p = fire.FirePalette();
  for (const Case& c : cases) {
    EXPECT_EQ((Entry{p[3 * c.index], p[3 * c.index + 1], p[3 * c.index + 2]}), c.rgb)
        << "entry " << c.index;
  }
  // Never darker from one entry to the next.
  for (int i = 1; i < 256; ++i) {
    for (int k = 0; k < 3; ++k) ASSERT_LE(p[3 * (i - 1) + k], p[3 * i + k]) << i;
  }
}

// A single hot cell in an otherwise cold field warms exactly the cells whose
// eight-cell neighbourhood holds it, by an eighth of its heat.
TEST_F(FireTest, FireStepSpreadsOneHotCellUpwards) {
  struct RowCol {
    int row, column;
  };
  struct Case {
    const char* what;
    RowCol hot;
    uint8_t heat;
    uint8_t warmed;
    std::vector<RowCol> cells;
  };
  const Case cases[] = {
      {"cold field", {77, 100}, 0, 0, {}},
      // Not the cell straight above: the averaging skips the one below.
      {"interior",
       {77, 100},
       254,
       31,
       {{75, 99}, {75, 100}, {75, 101}, {76, 99}, {76, 101}, {77, 99}, {77, 100}, {77, 101}}},
      {"bottom row",
       {79, 10},
       248,
       31,
       {{77, 9}, {77, 10}, {77, 11}, {78, 9}, {78, 11}, {79, 9}, {79, 10}, {79, 11}}},
      // Columns 0 and 319 are read but never written.
      {"left column", {50, 0}, 255, 31, {{48, 1}, {49, 1}, {50, 1}}},
      {"right column", {50, 319}, 255, 31, {{48, 318}, {49, 318}, {50, 318}}},
      // Rows 0 and 1 are never written.
      {"third row", {2, 50}, 200, 25, {{2, 49}, {2, 50}, {2, 51}}},
      {"second row", {1, 50}, 200, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::fill(fire.Cur().begin(), fire.Cur().end(), uint8_t{0});
    std::fill(fire.Next().begin(), fire.Next().end(), uint8_t{0});
    fire.Cur()[Cell(c.hot.row, c.hot.column)] = c.heat;

    fire.FireStep();

    std::vector<uint8_t> want(FireEffect::kFieldCells, 0);
    for (const RowCol& rc : c.cells) want[Cell(rc.row, rc.column)] = c.warmed;
    const auto next = fire.Next();
    for (std::size_t i = 0; i < want.size(); ++i) {
      ASSERT_EQ(next[i], want[i]) << "row " << i / kCols << " column " << i % kCols;
    }
    // next went into cur; the new seeds lie in the bottom rows only (from
    // the last cell of row 76 on) and are hot.
    const auto cur = fire.Cur();
    for (std::size_t i = 0; i < want.size(); ++i) {
      if (cur[i] == next[i]) continue;
      ASSERT_GE(i, Cell(76, 319)) << "row " << i / kCols << " column " << i % kCols;
      ASSERT_GE(cur[i], 200);
    }
  }
}

TEST_F(FireTest, FireStepOfAFullyHotFieldNeitherOverflowsNorReadsBelowTheField) {
  std::fill(fire.Cur().begin(), fire.Cur().end(), uint8_t{255});
  std::fill(fire.Next().begin(), fire.Next().end(), uint8_t{0});
  fire.FireStep();
  const auto next = fire.Next();
  for (int r = 0; r < FireEffect::kRows; ++r) {
    // Eight cells of 255 sum to 2,040; row 78 has five inside the field,
    // row 79 three.
    const uint8_t inside = r < 2 ? 0 : r <= 77 ? 255 : r == 78 ? 5 * 255 / 8 : 3 * 255 / 8;
    ASSERT_EQ(next[Cell(r, 0)], 0) << r;
    ASSERT_EQ(next[Cell(r, kCols - 1)], 0) << r;
    for (int c = 1; c < kCols - 1; ++c) ASSERT_EQ(next[Cell(r, c)], inside) << r << "," << c;
  }
}

// The run-time's Random(n): a linear congruential generator whose high half
// of the product with n is the value.
struct ReferenceRandom {
  uint32_t seed;
  uint16_t Random(uint16_t n) {
    seed = seed * 134775813u + 1u;
    return static_cast<uint16_t>((uint64_t{seed} * n) >> 32);
  }
};

TEST_F(FireTest, SeedFireDrawsHeatThenColumnAndWrapsColumnZeroToTheRowAbove) {
  struct Case {
    pc::TimeOfDay clock;
    bool drawsColumnZero;
  };
  const Case cases[] = {
      {{12, 0, 0, 0}, true},
      {{9, 30, 15, 0}, false},
      {{23, 59, 58, 0}, true},
  };
  bool wrapSeen = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.clock.hour) + ":" + std::to_string(c.clock.minute) + ":" +
                 std::to_string(c.clock.second));
    machine().dos().SetStartTime(c.clock);
    machine().dos().Randomize();
    ReferenceRandom ref{machine().dos().RandSeed()};
    std::vector<uint8_t> want(FireEffect::kFieldCells, 7);
    bool columnZero = false;
    for (int r = 77; r <= 79; ++r) {
      for (int n = 0; n < 16; ++n) {
        const auto heat = static_cast<uint8_t>(ref.Random(55) + 200);
        const int x = ref.Random(320);
        if (x == 0) {
          columnZero = true;
          want[Cell(r - 1, 319)] = heat;
        } else {
          want[Cell(r, x - 1)] = heat;
        }
      }
    }
    ASSERT_EQ(columnZero, c.drawsColumnZero) << "the case table no longer fits the generator";
    wrapSeen |= columnZero;

    std::fill(fire.Cur().begin(), fire.Cur().end(), uint8_t{7});
    std::fill(fire.Next().begin(), fire.Next().end(), uint8_t{0});
    fire.SeedFire();

    const auto cur = fire.Cur();
    for (std::size_t i = 0; i < want.size(); ++i) {
      ASSERT_EQ(cur[i], want[i]) << "row " << i / kCols << " column " << i % kCols;
    }
    EXPECT_TRUE(std::all_of(fire.Next().begin(), fire.Next().end(), [](uint8_t v) {
      return v == 0;
    })) << "the seeds go into cur only";
    EXPECT_EQ(machine().dos().RandSeed(), ref.seed) << "two draws a seed, 96 in all";
  }
  EXPECT_TRUE(wrapSeen);
}

// On the stretched mode 13h screen, field row r shows on scan lines 5r to
// 5r + 4; display memory below the 76 copied rows keeps what it held.
TEST_F(FireTest, CopyPutsFieldRowsOnFiveScanLinesEach) {
  palette.SetMode13h();
  palette.SetMaxScanLine(FireEffect::kFireMaxScanLine);
  for (uint16_t i = 0; i < 256; ++i) {
    palette.SetDacColour(i, static_cast<uint8_t>(i & 63), static_cast<uint8_t>(i >> 2),
                         static_cast<uint8_t>(63 - (i & 63)));
  }
  const auto next = fire.Next();
  for (std::size_t i = 0; i < next.size(); ++i) {
    next[i] = static_cast<uint8_t>(i * 7 + i / kCols * 13);
  }
  constexpr uint8_t kUntouched = 0x55;
  for (std::size_t i = FireEffect::kShownBytes; i < 0x10000; ++i) {
    machine().Poke(0xA000, static_cast<uint16_t>(i), kUntouched);
  }

  fire.CopyFireToScreen();

  machine().vga().ComposeFrame(machine().NowNs());
  const pc::FrameBuffer& frame = machine().vga().LastFrame();
  ASSERT_EQ(frame.width, kCols);
  ASSERT_EQ(frame.height, FireEffect::kRows * kScanLinesPerRow);
  for (int y = 0; y < frame.height; ++y) {
    const int row = y / kScanLinesPerRow;
    for (int x = 0; x < frame.width; ++x) {
      const uint8_t index = row < FireEffect::kShownRows ? next[Cell(row, x)] : kUntouched;
      ASSERT_EQ(frame.pixels[static_cast<std::size_t>(y) * frame.width + x],
                Rgb(machine().vga().DacEntry(index)))
          << "x " << x << " scan line " << y;
    }
  }
}

// Looks at the adapter from the host's side at every access the effect
// makes: each change of the shown mode and of the maximum-scan-line field,
// the fields when the first frame goes to the screen, and one picture, DAC
// and state while the fire burns.
class WatchingHost : public pc::Host {
 public:
  struct State {
    bool text;
    uint8_t maxScanLine;
    bool operator==(const State&) const = default;
  };

  pc::Nanoseconds Service(pc::Machine& m) override {
    const State s{m.vga().TextModeActive(), static_cast<uint8_t>(m.vga().Crtc(0x09) & 0x1F)};
    if (states.empty() || !(states.back() == s)) states.push_back(s);
    if (fire != nullptr) {
      if (fire->FrameCounter() == 1 && !firstFrameSeen) {
        firstFrameSeen = true;
        firstNextCold =
            std::all_of(fire->Next().begin(), fire->Next().end(), [](uint8_t v) { return v == 0; });
      }
      // The first access of the copy of frame `snapshotFrame`: the screen
      // holds the whole frame before it.
      if (fire->FrameCounter() == snapshotFrame && !snapshotTaken) {
        snapshotTaken = true;
        m.vga().ComposeFrame(m.NowNs());
        picture = m.vga().LastFrame();
        for (int i = 0; i < 256; ++i) dac[i] = m.vga().DacEntry(static_cast<uint8_t>(i));
        biosMode = m.bios().DataArea()[0x49];
      }
    }
    return m.NowNs() + 1;
  }
  bool WantsFrame(pc::Nanoseconds) override { return false; }
  void FrameComposed(const pc::FrameBuffer&, pc::Nanoseconds) override {}
  pc::AudioSink& Audio() override { return audio_; }

  const FireEffect* fire = nullptr;
  int snapshotFrame = 150;
  std::vector<State> states;
  bool firstFrameSeen = false;
  bool firstNextCold = false;
  bool snapshotTaken = false;
  pc::FrameBuffer picture;
  std::array<Entry, 256> dac{};
  uint8_t biosMode = 0;

 private:
  pc::NoAudio audio_;
};

TEST(FireEffectRun, BurnsForSecondsInStretchedMode13hAndEndsInTextMode) {
  WatchingHost host;
  pc::MachineConfig config;
  config.dataDir = std::filesystem::temp_directory_path();
  config.startTime = pc::TimeOfDay{12, 0, 0, 0};
  pc::Machine machine(config, host);
  PaletteControl palette(machine);
  VideoMode video(machine);
  FireEffect fire(machine, palette, video);
  host.fire = &fire;
  machine.dos().Randomize();
  // Leftovers of an earlier run must not show.
  std::fill(fire.Cur().begin(), fire.Cur().end(), uint8_t{255});
  std::fill(fire.Next().begin(), fire.Next().end(), uint8_t{255});
  host.states.clear();

  const pc::Nanoseconds start = machine.NowNs();
  fire.RunFireEffect();
  const pc::Nanoseconds elapsed = machine.NowNs() - start;

  // 300 frames of 24,320 display bytes at the period machine's speed.
  EXPECT_GE(elapsed, 4 * pc::kNsPerSecond);
  EXPECT_LE(elapsed, 8 * pc::kNsPerSecond);
  RecordProperty("emulatedMs", std::to_string(elapsed / pc::kNsPerMs));
  EXPECT_EQ(fire.FrameCounter(), FireEffect::kFrames);

  ASSERT_TRUE(host.firstFrameSeen);
  EXPECT_TRUE(host.firstNextCold) << "both fields start cold";

  // Mode 13h with two scan lines a row, five while it burns, two again
  // before the switch to text mode.
  const std::vector<WatchingHost::State> graphics = {{false, 1}, {false, 4}, {false, 1}};
  ASSERT_GE(host.states.size(), graphics.size());
  EXPECT_TRUE(std::equal(graphics.begin(), graphics.end(), host.states.end() - 3))
      << "mode 13h, five scan lines a row, then two again";
  EXPECT_TRUE(machine.vga().TextModeActive());
  EXPECT_EQ(machine.bios().DataArea()[0x49], 0x03);

  ASSERT_TRUE(host.snapshotTaken);
  EXPECT_EQ(host.biosMode, 0x13);
  fire.BuildFirePalette();
  for (int i = 0; i < 256; ++i) {
    const Palette& p = fire.FirePalette();
    ASSERT_EQ(host.dac[i], (Entry{p[3 * i], p[3 * i + 1], p[3 * i + 2]})) << "DAC entry " << i;
  }
  const pc::FrameBuffer& f = host.picture;
  ASSERT_EQ(f.width, kCols);
  ASSERT_EQ(f.height, FireEffect::kRows * kScanLinesPerRow);
  if (const char* dir = std::getenv("VEXIL_FIRE_PNG_DIR")) {
    std::string error;
    EXPECT_TRUE(pc::WritePng(std::filesystem::path(dir) / "fire.png", f, error)) << error;
  }
  // Flames burning brighter towards the bottom; the two top rows, which the
  // averaging never writes, and the four unshown rows black.
  auto brightness = [&](int firstRow, int endRow) {
    uint64_t sum = 0;
    for (int y = firstRow * kScanLinesPerRow; y < endRow * kScanLinesPerRow; ++y) {
      for (int x = 0; x < f.width; ++x) {
        const uint32_t p = f.pixels[static_cast<std::size_t>(y) * f.width + x];
        sum += (p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF);
      }
    }
    return sum;
  };
  EXPECT_EQ(brightness(0, 2), 0u);
  EXPECT_LT(brightness(2, 26), brightness(26, 51));
  EXPECT_LT(brightness(26, 51), brightness(51, 76));
  EXPECT_EQ(brightness(76, 80), 0u);
  int litAtBottom = 0;
  for (int x = 0; x < f.width; ++x) {
    litAtBottom += f.pixels[static_cast<std::size_t>(75 * kScanLinesPerRow) * f.width + x] != 0;
  }
  EXPECT_GT(litAtBottom, kCols * 9 / 10) << "the bottom row burns almost everywhere";
}

}  // namespace
}  // namespace vexil
