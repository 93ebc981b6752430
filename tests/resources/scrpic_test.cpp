// SCR screen pictures in the desktop mode: where the four plane blocks land,
// the palette handed back, the size test and its 16-bit product, the forced
// extension, the archive before plain files, and the reads that end early.
#include "resources/scrpic.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "display/draw.hpp"
#include "display/palette.hpp"
#include "display/vidmode.hpp"
#include "pc/exit.hpp"
#include "pc/vga/dac.hpp"
#include "support/test_machine.hpp"

namespace vexil {
namespace {

std::string Le16(uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string Le32(uint32_t v) {
  return Le16(static_cast<uint16_t>(v)) + Le16(static_cast<uint16_t>(v >> 16));
}

// Byte i of plane block k in the pictures the tests build: differs between
// planes and between pictures (seed), never 0.
uint8_t PlaneByte(int seed, int plane, uint32_t i) {
  return static_cast<uint8_t>((seed * 37 + plane * 61 + i * 7) % 255 + 1);
}

Palette TestPalette(int seed) {
  Palette p{};
  for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>((i * 5 + seed) % 64);
  return p;
}

// An SCR file: W, H, the flag, a palette when the flag is not 0, then
// blockBytes bytes for each of the four planes (W * H mod 65536 unless told).
std::string Scr(uint16_t w, uint16_t h, uint8_t flag, int seed = 1,
                std::optional<uint32_t> blockBytes = std::nullopt) {
  std::string s = Le16(w) + Le16(h) + static_cast<char>(flag);
  if (flag != 0) {
    const Palette p = TestPalette(seed);
    s.append(p.begin(), p.end());
  }
  const uint32_t n = blockBytes.value_or(static_cast<uint16_t>(uint32_t{w} * h));
  for (int k = 0; k < 4; ++k) {
    for (uint32_t i = 0; i < n; ++i) s += static_cast<char>(PlaneByte(seed, k, i));
  }
  return s;
}

// An archive of one member whose directory records recordedSize; the data
// written may be shorter, ending the archive file early.
std::string OneMemberArchive(const std::string& name, const std::string& data,
                             uint32_t recordedSize) {
  const uint32_t offset = static_cast<uint32_t>(2 + 1 + name.size() + 8);
  return Le16(1) + static_cast<char>(name.size()) + name + Le32(offset) + Le32(recordedSize) + data;
}

using Planes = std::array<std::vector<uint8_t>, 4>;

Palette Filled(uint8_t value) {
  Palette p;
  p.fill(value);
  return p;
}

// The modules a picture load needs, on a fresh machine in the desktop mode,
// with display memory that is not black, to tell what the loader wrote.
struct Rig {
  Rig() {
    archive.ArchiveInit();
    video.DisplayInit();
    video.SetTweakedMode(kDesktopMode, 376);
    FillPlanes();
    // The report goes to the text console: back to text mode to read it,
    // keeping what display memory held when the program ended.
    machine().dos().AddExitHook([this] {
      atExit = Snapshot();
      machine().bios().SetMode(0x03);
    });
  }

  pc::Machine& machine() { return tm.machine(); }
  void FillPlanes() {
    for (int p = 0; p < 4; ++p) std::ranges::fill(machine().vga().Plane(p), uint8_t{0xEE});
  }
  Planes Snapshot() {
    Planes s;
    for (int p = 0; p < 4; ++p) {
      const auto plane = std::as_const(machine().vga()).Plane(p);
      s[p].assign(plane.begin(), plane.end());
    }
    return s;
  }
  uint8_t At(int plane, uint32_t offset) {
    return std::as_const(machine().vga()).Plane(plane)[offset & 0xFFFF];
  }
  // Plane k holds block k of picture seed from PageOffset on, n bytes, and
  // nothing around it changed.
  void ExpectBlocks(int seed, uint32_t n) {
    const uint32_t page = video.Metrics.PageOffset;
    for (int k = 0; k < 4; ++k) {
      for (uint32_t i = 0; i < n; ++i) {
        ASSERT_EQ(At(k, page + i), PlaneByte(seed, k, i)) << "plane " << k << " byte " << i;
      }
      EXPECT_EQ(At(k, page + n), 0xEE) << "plane " << k << ": the byte after the block";
      EXPECT_EQ(At(k, page + 0xFFFF), 0xEE) << "plane " << k << ": the byte before the page";
    }
  }
  // Loading name must be refused with nothing changed.
  void ExpectRefused(const std::string& name) {
    const Planes before = Snapshot();
    Palette palette = Filled(0x2A);
    EXPECT_FALSE(screen.LoadScreenPicture(name, palette)) << name;
    EXPECT_EQ(palette, Filled(0x2A));
    EXPECT_TRUE(Snapshot() == before) << "display memory changed";
  }
  // The exit code of a load that ends the program, after checking the
  // report on the console; -1 when the load returns.
  int LoadExpectingExit(const std::string& name) {
    Palette palette{};
    try {
      screen.LoadScreenPicture(name, palette);
    } catch (const pc::ProgramExit& exit) {
      EXPECT_THAT(machine().console().ScreenText(),
                  ::testing::ContainsRegex("Runtime error " + std::to_string(exit.code) +
                                           " at [0-9A-F]{4}:[0-9A-F]{4}\\."));
      return exit.code;
    }
    return -1;
  }

  testing_support::TestMachine tm;
  VideoMode video{tm.machine()};
  Draw draw{tm.machine(), video};
  ResourceArchive archive{tm.machine()};
  ScreenImage screen{tm.machine(), archive, video, draw};
  Planes atExit;
};

class ScrTest : public ::testing::Test, public Rig {};

TEST_F(ScrTest, PlanesLandAtThePageOffsetAndThePaletteComesBack) {
  struct Case {
    const char* name;
    uint16_t w, h;
    uint8_t flag;
    uint16_t pageOffset;
  };
  const Case cases[] = {
      {"full screen with a palette", 94, 308, 1, 0},
      {"no palette: all 768 bytes 0", 94, 308, 0, 0},
      {"a page lower down", 94, 40, 1, 30000},
      {"a block past the window's top wraps to offset 0", 16, 2, 0, 0xFFF0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FillPlanes();
    tm.WriteFile("PICTURE.SCR", Scr(c.w, c.h, c.flag));
    video.Metrics.PageOffset = c.pageOffset;
    Palette palette = Filled(0x2A);
    const auto dacBefore = machine().vga().DacEntry(7);

    ASSERT_TRUE(screen.LoadScreenPicture("picture.scr", palette));
    ExpectBlocks(1, uint32_t{c.w} * c.h);
    EXPECT_EQ(palette, c.flag ? TestPalette(1) : Palette{});
    EXPECT_EQ(machine().vga().DacEntry(7), dacBefore) << "the loader leaves the DAC alone";
    EXPECT_EQ(machine().vga().Sequencer(0x02), 0x08) << "plane 3 stays selected for writing";
    EXPECT_EQ(machine().vga().GraphicsController(0x04), 3) << "and for reading";
  }
}

// In the desktop mode W is BytesPerLine: block k holds the pixels whose x
// mod 4 is k, and the monitor shows the picture as it was made.
TEST_F(ScrTest, AFullScreenPictureShowsAsMade) {
  tm.WriteFile("PULPIT.SCR", Scr(94, 308, 1));
  PaletteControl dac{machine()};
  Palette palette{};
  ASSERT_TRUE(screen.LoadScreenPicture("pulpit", palette));
  dac.WriteDacBlock(0, 256, palette);
  machine().vga().ComposeFrame(machine().NowNs());
  const pc::FrameBuffer& frame = machine().vga().LastFrame();
  ASSERT_EQ(frame.width, 376);
  ASSERT_EQ(frame.height, 308);
  const auto rgb = [&](uint8_t colour) {
    const auto e = machine().vga().DacEntry(colour);
    return uint32_t{pc::vga::Widen6To8(e[0])} << 16 | uint32_t{pc::vga::Widen6To8(e[1])} << 8 |
           pc::vga::Widen6To8(e[2]);
  };
  for (int y = 0; y < 308; y += 7) {
    for (int x = 0; x < 376; ++x) {
      const uint8_t colour = PlaneByte(1, x % 4, static_cast<uint32_t>(y * 94 + x / 4));
      ASSERT_EQ(frame.pixels[static_cast<size_t>(y * 376 + x)], rgb(colour)) << x << ", " << y;
    }
  }
}

TEST_F(ScrTest, AnySizeButTheExactOneIsRefusedUntouched) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  const std::string withPalette = Scr(94, 10, 1);
  const std::string withoutPalette = Scr(94, 10, 0);
  const Case cases[] = {
      {"one byte short", withPalette.substr(0, withPalette.size() - 1)},
      {"one byte long", withPalette + 'x'},
      {"no palette, one byte short", withoutPalette.substr(0, withoutPalette.size() - 1)},
      {"no palette, one byte long", withoutPalette + 'x'},
      {"flagged but without its palette",
       withoutPalette.substr(0, 4) + '\1' + withoutPalette.substr(5)},
      {"header alone", withoutPalette.substr(0, 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tm.WriteFile("BAD.SCR", c.bytes);
    // Each refusal closes its file: more refusals than DOS has handles.
    for (int i = 0; i < pc::Dos::kMaxOpenFiles + 1; ++i) ExpectRefused("bad");
  }
  tm.WriteFile("GOOD.SCR", withPalette);
  Palette palette{};
  EXPECT_TRUE(screen.LoadScreenPicture("good", palette));
}

TEST_F(ScrTest, ThePlaneBlockIsWTimesHModulo65536) {
  // 256 x 257 = 65,792 bytes a plane, which is 256 in 16 bits.
  tm.WriteFile("WRAPPED.SCR", Scr(256, 257, 0, 1, 256));
  Palette palette{};
  ASSERT_TRUE(screen.LoadScreenPicture("wrapped", palette));
  ExpectBlocks(1, 256);
  // 65,535 x 65,535 is 1 in 16 bits.
  FillPlanes();
  tm.WriteFile("WIDEST.SCR", Scr(0xFFFF, 0xFFFF, 0, 3, 1));
  ASSERT_TRUE(screen.LoadScreenPicture("widest", palette));
  ExpectBlocks(3, 1);

  // The same picture with its four real blocks of 65,792 bytes is refused,
  // as is 256 x 256 with blocks of 65,536.
  tm.WriteFile("LARGE.SCR", Scr(256, 257, 0, 2, 65792));
  ExpectRefused("large");
  tm.WriteFile("ZERO.SCR", Scr(256, 256, 0, 2, 65536));
  ExpectRefused("zero");
  // A product of 0 makes the header and a palette a picture with no pixels.
  tm.WriteFile("EMPTY.SCR", Scr(256, 256, 1, 2, 0));
  const Planes before = Snapshot();
  ASSERT_TRUE(screen.LoadScreenPicture("empty", palette));
  EXPECT_EQ(palette, TestPalette(2));
  EXPECT_TRUE(Snapshot() == before);
}

TEST_F(ScrTest, TheExtensionIsAlwaysScr) {
  tm.WriteFile("PULPIT.SCR", Scr(94, 20, 1, 1));
  tm.WriteFile("PULPIT", Scr(94, 20, 1, 2));
  tm.WriteFile("PULPIT.BMP", Scr(94, 20, 1, 3));
  for (const char* name : {"pulpit.scr", "PULPIT", "PULPIT.BMP", "Pulpit.x.y"}) {
    SCOPED_TRACE(name);
    FillPlanes();
    Palette palette{};
    ASSERT_TRUE(screen.LoadScreenPicture(name, palette));
    ExpectBlocks(1, 94 * 20);
    EXPECT_EQ(palette, TestPalette(1));
  }
  ExpectRefused("missing.scr");
}

TEST_F(ScrTest, TheArchiveMemberWinsOverAPlainFile) {
  // The plain file is a valid picture of another size: taking its size or
  // its bytes would refuse the member or load the wrong picture.
  tm.WriteFile("PULPIT.SCR", Scr(94, 30, 1, 2));
  const std::string member = Scr(94, 20, 1, 1);
  tm.WriteFile("vexil97.dat",
               OneMemberArchive("pulpit.scr", member, static_cast<uint32_t>(member.size())));
  ASSERT_TRUE(archive.OpenArchive("vexil97.dat"));

  // Twice: the first load leaves the archive open for the next.
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    FillPlanes();
    Palette palette{};
    ASSERT_TRUE(screen.LoadScreenPicture("PULPIT.BMP", palette));
    ExpectBlocks(1, 94 * 20);
    EXPECT_EQ(palette, TestPalette(1));
  }
}

TEST(ScrReadEndsEarly, AShortHeaderIsError100) {
  const std::string full = Scr(94, 10, 0);
  for (size_t length = 0; length < 5; ++length) {
    SCOPED_TRACE(length);
    Rig rig;
    rig.tm.WriteFile("SHORT.SCR", full.substr(0, length));
    const Planes before = rig.Snapshot();
    EXPECT_EQ(rig.LoadExpectingExit("short"), 100);
    EXPECT_TRUE(rig.atExit == before);
  }
}

// Only an archive member whose recorded size exceeds the data the archive
// holds can run out after the size test.
TEST(ScrReadEndsEarly, APaletteThatEndsEarlyIsError100) {
  Rig rig;
  const std::string member = Scr(94, 10, 1);
  rig.tm.WriteFile("vexil97.dat", OneMemberArchive("PULPIT.SCR", member.substr(0, 5 + 700),
                                                   static_cast<uint32_t>(member.size())));
  ASSERT_TRUE(rig.archive.OpenArchive("vexil97.dat"));
  const Planes before = rig.Snapshot();
  EXPECT_EQ(rig.LoadExpectingExit("pulpit"), 100);
  EXPECT_TRUE(rig.atExit == before);
}

// A plane block that ends early is copied whole all the same: the rest of
// the buffer is what the previous plane left there, or zero in plane 0.
TEST(ScrReadEndsEarly, AShortPlaneShowsWhatTheBufferHeldBefore) {
  using Block = std::array<uint8_t, 8>;  // 4 x 2 bytes a plane, flag 0
  const auto b = [](int plane, uint32_t i) { return PlaneByte(1, plane, i); };
  const Block plane0 = {b(0, 0), b(0, 1), b(0, 2), b(0, 3), b(0, 4), b(0, 5), b(0, 6), b(0, 7)};
  const Block plane1Short = {b(1, 0), b(1, 1), b(1, 2), b(0, 3),
                             b(0, 4), b(0, 5), b(0, 6), b(0, 7)};
  const Block plane0Short = {b(0, 0), b(0, 1), b(0, 2), b(0, 3), b(0, 4), 0, 0, 0};
  struct Case {
    const char* name;
    size_t planeBytesInArchive;
    std::array<Block, 4> want;
  };
  const Case cases[] = {
      {"plane 1 short, planes 2 and 3 empty",
       8 + 3,
       {plane0, plane1Short, plane1Short, plane1Short}},
      {"plane 0 short", 5, {plane0Short, plane0Short, plane0Short, plane0Short}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    const std::string member = Scr(4, 2, 0);
    rig.tm.WriteFile("vexil97.dat",
                     OneMemberArchive("PIC.SCR", member.substr(0, 5 + c.planeBytesInArchive),
                                      static_cast<uint32_t>(member.size())));
    ASSERT_TRUE(rig.archive.OpenArchive("vexil97.dat"));
    Palette palette = Filled(9);
    ASSERT_TRUE(rig.screen.LoadScreenPicture("pic", palette));
    EXPECT_EQ(palette, Palette{});
    for (int k = 0; k < 4; ++k) {
      Block got{};
      for (uint32_t i = 0; i < got.size(); ++i) got[i] = rig.At(k, i);
      EXPECT_EQ(got, c.want[k]) << "plane " << k;
      EXPECT_EQ(rig.At(k, 8), 0xEE) << "plane " << k;
    }
  }
}

}  // namespace
}  // namespace vexil
