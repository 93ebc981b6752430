// RAW pictures and palette files: the one-pixel offsets in mode 13h and in
// the planar mode, every byte a pixel and 26 past the end, the two kinds of
// palette file told apart by their first line, the numbers and their low
// bytes, and the failures with the moment each one ends the program.
#include "resources/rawpic.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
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

using Entry = std::array<uint8_t, 3>;
using Dac = std::array<Entry, 256>;

// Pixel (i, j) of the test pictures, counted from 1: never 0.
uint8_t PictureByte(int i, int j) { return static_cast<uint8_t>((i * 7 + j * 13) % 255 + 1); }

std::string Picture(int w, int h) {
  std::string s;
  for (int j = 1; j <= h; ++j) {
    for (int i = 1; i <= w; ++i) s += static_cast<char>(PictureByte(i, j));
  }
  return s;
}

// 256 lines of "red green blue", each ended by eol.
std::string Colours(const std::function<Entry(int)>& colour, const std::string& eol) {
  std::string s;
  for (int e = 0; e < 256; ++e) {
    const Entry c = colour(e);
    s += std::to_string(c[0]) + ' ' + std::to_string(c[1]) + ' ' + std::to_string(c[2]) + eol;
  }
  return s;
}
Entry PlainColour(int e) {
  return {static_cast<uint8_t>(e % 64), static_cast<uint8_t>((e * 3 + 1) % 64),
          static_cast<uint8_t>(63 - e % 64)};
}
Entry JascColour(int e) {
  return {static_cast<uint8_t>(e), static_cast<uint8_t>(255 - e),
          static_cast<uint8_t>(e * 7 % 256)};
}
Entry Quartered(Entry c) {
  return {static_cast<uint8_t>(c[0] / 4), static_cast<uint8_t>(c[1] / 4),
          static_cast<uint8_t>(c[2] / 4)};
}
Entry LowSixBits(Entry c) {
  return {static_cast<uint8_t>(c[0] & 63), static_cast<uint8_t>(c[1] & 63),
          static_cast<uint8_t>(c[2] & 63)};
}
const std::string kPlainHeader = "Vexil 97 colours\r\n256\r\n-\r\n";
const std::string kJascHeader = "JASC-PAL\r\n0100\r\n256\r\n";

// What the machine looked like when the program ended.
struct AtExit {
  bool ended = false;
  bool textMode = false;
  std::string screenText;
  Dac dac{};
};

// The modules the readers need, on a fresh machine still in text mode.
struct Rig {
  Rig() {
    video.DisplayInit();
    // The report goes to the text console: back to text mode to read it,
    // after noting what the program left.
    machine().dos().AddExitHook([this] {
      atExit.ended = true;
      atExit.textMode = machine().vga().TextModeActive();
      atExit.screenText = machine().console().ScreenText();
      atExit.dac = DacNow();
      machine().bios().SetMode(0x03);
    });
  }

  pc::Machine& machine() { return tm.machine(); }
  Dac DacNow() {
    Dac d{};
    for (int e = 0; e < 256; ++e) d[e] = machine().vga().DacEntry(static_cast<uint8_t>(e));
    return d;
  }
  // Byte offset of the mode 13h window, through the chain-4 addressing.
  uint8_t Mode13Byte(uint32_t offset) {
    return std::as_const(machine().vga()).Plane(static_cast<int>(offset & 3))[offset & ~3u];
  }
  // Pixel (x, y) of the current planar mode.
  uint8_t PlanarPixel(int x, int y) {
    const ScreenMetrics& m = video.Metrics;
    return std::as_const(machine().vga())
        .Plane(x % 4)[(m.PageOffset + y * m.BytesPerLine + x / 4) & 0xFFFF];
  }
  // Files left open: DOS has kMaxOpenFiles handles; count how many more
  // open.
  int FilesLeftOpen() {
    tm.WriteFile("probe", std::string("p"));
    std::vector<pc::Dos::Handle> probes;
    pc::Dos::Handle h = 0;
    while (probes.size() <= pc::Dos::kMaxOpenFiles && machine().dos().Open("probe", h) == 0) {
      probes.push_back(h);
    }
    for (pc::Dos::Handle p : probes) machine().dos().Close(p);
    return pc::Dos::kMaxOpenFiles - static_cast<int>(probes.size());
  }
  // Runs f, which must end the program; its exit code, after checking the
  // report on the console.
  int ExitCodeOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const pc::ProgramExit& exit) {
      EXPECT_THAT(machine().console().ScreenText(),
                  ::testing::ContainsRegex("Runtime error " + std::to_string(exit.code) +
                                           " at [0-9A-F]{4}:[0-9A-F]{4}\\."));
      return exit.code;
    }
    ADD_FAILURE() << "the program went on";
    return -1;
  }

  testing_support::TestMachine tm;
  VideoMode video{tm.machine()};
  Draw draw{tm.machine(), video};
  PaletteControl palette{tm.machine()};
  RawPicture raw{tm.machine(), draw, palette};
  AtExit atExit;
};

class RawTest : public ::testing::Test, public Rig {};

// --- Pictures ----------------------------------------------------------------

TEST_F(RawTest, TheFullScreenLogoLandsOnePixelRightAndOneLineDown) {
  tm.WriteFile("logow.raw", Picture(320, 200));
  tm.WriteFile("logow.pal", kPlainHeader + Colours(PlainColour, "\r\n"));
  raw.ShowRawPicture("logow", 320, 200);

  // Pixel (i, j) at byte j * 320 + i: bytes 0..320 (line 0 and the first
  // pixel of line 1) stay black, the last row runs to byte 64,320, below the
  // visible screen.
  for (uint32_t b = 0; b < 0x10000; ++b) {
    const uint8_t want = (b >= 321 && b <= 64320) ? PictureByte(static_cast<int>((b - 1) % 320 + 1),
                                                                static_cast<int>((b - 1) / 320))
                                                  : 0;
    ASSERT_EQ(Mode13Byte(b), want) << "byte " << b;
  }

  // On the monitor: line 0 black; each row shifted right, its last pixel at
  // the left edge of the next line.
  machine().vga().ComposeFrame(machine().NowNs());
  const pc::FrameBuffer& frame = machine().vga().LastFrame();
  ASSERT_EQ(frame.width, 320);
  ASSERT_EQ(frame.height % 200, 0);
  const int scanLinesPerRow = frame.height / 200;
  const auto rgb = [&](uint8_t colour) {
    const auto e = machine().vga().DacEntry(colour);
    return uint32_t{pc::vga::Widen6To8(e[0])} << 16 | uint32_t{pc::vga::Widen6To8(e[1])} << 8 |
           pc::vga::Widen6To8(e[2]);
  };
  const auto at = [&](int x, int y) {
    return frame.pixels[static_cast<size_t>(y * scanLinesPerRow * 320 + x)];
  };
  for (int x = 0; x < 320; ++x) ASSERT_EQ(at(x, 0), rgb(0)) << x;
  EXPECT_EQ(at(0, 1), rgb(0));
  EXPECT_EQ(at(1, 1), rgb(PictureByte(1, 1)));
  EXPECT_EQ(at(319, 1), rgb(PictureByte(319, 1)));
  EXPECT_EQ(at(0, 2), rgb(PictureByte(320, 1)));
  EXPECT_EQ(at(199, 199), rgb(PictureByte(199, 199)));
}

TEST_F(RawTest, TheWindowPictureFillsTheInsideOfItsFrame) {
  video.SetTweakedMode(kDesktopMode, 376);
  draw.FrameBox(70, 30, 270, 141, 0xFD);
  tm.WriteFile("OKNO.RAW", Picture(199, 110));
  raw.DrawRawPicture("OKNO.RAW", 199, 110, 70, 30);

  for (int y = 0; y < 308; ++y) {
    for (int x = 0; x < 376; ++x) {
      const bool inside = x >= 71 && x <= 269 && y >= 31 && y <= 140;
      const bool frame = !inside && x >= 70 && x <= 270 && y >= 30 && y <= 141;
      const uint8_t want = inside ? PictureByte(x - 70, y - 30) : frame ? 0xFD : 0;
      ASSERT_EQ(PlanarPixel(x, y), want) << x << ", " << y;
    }
  }
  EXPECT_EQ(FilesLeftOpen(), 0);
}

// Both readers take the file one character at a time, whatever its value.
TEST_F(RawTest, EveryByteIsAPixelAnd26ComesAfterTheEnd) {
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    std::vector<uint8_t> pixels;  // 4 x 2, row after row
  };
  const Case cases[] = {
      {"line ends and 26 mid-file are pixels",
       {13, 10, 26, 0, 255, 26, 7, 13},
       {13, 10, 26, 0, 255, 26, 7, 13}},
      {"past the end every pixel is 26", {1, 2, 3}, {1, 2, 3, 26, 26, 26, 26, 26}},
      {"an empty file is all 26", {}, {26, 26, 26, 26, 26, 26, 26, 26}},
      {"bytes beyond W x H are never read",
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
       {1, 2, 3, 4, 5, 6, 7, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tm.WriteFile("pic.raw", c.file);
    tm.WriteFile("pic.pal", kPlainHeader);

    raw.ShowRawPicture("pic", 4, 2);
    for (int n = 0; n < 8; ++n) {
      EXPECT_EQ(Mode13Byte(static_cast<uint32_t>((n / 4 + 1) * 320 + n % 4 + 1)), c.pixels[n])
          << "ShowRawPicture, pixel " << n;
    }

    video.SetTweakedMode(kDesktopMode, 376);
    raw.DrawRawPicture("pic.raw", 4, 2, 100, 50);
    for (int n = 0; n < 8; ++n) {
      EXPECT_EQ(PlanarPixel(100 + n % 4 + 1, 50 + n / 4 + 1), c.pixels[n])
          << "DrawRawPicture, pixel " << n;
    }
    EXPECT_EQ(FilesLeftOpen(), 0);
  }
}

TEST_F(RawTest, ModeThirteenOffsetsWrapAt64K) {
  palette.SetMode13h();
  struct Case {
    int16_t x, y;
    uint32_t offset;
  };
  const Case cases[] = {
      {5, 3, 965},  {319, 199, 63999}, {0, 200, 64000},        {256, 204, 0},
      {0, 205, 64}, {-1, 0, 0xFFFF},   {0, -1, 0x10000 - 320},
  };
  uint8_t colour = 1;
  for (const Case& c : cases) {
    raw.PutPixelMode13(c.x, c.y, colour);
    EXPECT_EQ(Mode13Byte(c.offset), colour) << c.x << ", " << c.y;
    ++colour;
  }
}

TEST_F(RawTest, TheNameIsUsedAsGiven) {
  tm.WriteFile("logo.x.raw", Picture(2, 1));
  tm.WriteFile("logo.x.pal", kPlainHeader + Colours(PlainColour, "\r\n"));
  raw.ShowRawPicture("logo.x", 2, 1);
  EXPECT_EQ(raw.RawName(), "logo.x.raw");
  EXPECT_EQ(raw.PaletteName(), "logo.x.pal");
  EXPECT_EQ(Mode13Byte(321), PictureByte(1, 1));
  EXPECT_EQ(machine().vga().DacEntry(5), PlainColour(5));
}

// W or H zero draws nothing, but both files are opened (a missing one still
// ends the program) and closed, and the mode and the palette still change.
TEST(RawPictureEmpty, ZeroWidthOrHeightStillOpensEverything) {
  const std::pair<uint16_t, uint16_t> sizes[] = {{0, 200}, {320, 0}, {0, 0}};
  for (const auto& [w, h] : sizes) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    {
      Rig rig;
      rig.tm.WriteFile("logow.raw", Picture(320, 200));
      rig.tm.WriteFile("logow.pal", kPlainHeader + Colours(PlainColour, "\r\n"));
      rig.raw.ShowRawPicture("logow", w, h);
      EXPECT_FALSE(rig.machine().vga().TextModeActive());
      EXPECT_EQ(rig.machine().vga().DacEntry(200), PlainColour(200));
      for (uint32_t b = 0; b < 0x10000; ++b) ASSERT_EQ(rig.Mode13Byte(b), 0) << b;
      EXPECT_EQ(rig.FilesLeftOpen(), 0);

      rig.video.SetTweakedMode(kDesktopMode, 376);
      rig.raw.DrawRawPicture("logow.raw", w, h, 10, 10);
      for (int p = 0; p < 4; ++p) {
        const auto plane = std::as_const(rig.machine().vga()).Plane(p);
        ASSERT_TRUE(std::ranges::all_of(plane, [](uint8_t v) { return v == 0; }));
      }
      EXPECT_EQ(rig.FilesLeftOpen(), 0);
    }
    {
      Rig rig;
      rig.tm.WriteFile("logow.pal", kPlainHeader);
      EXPECT_EQ(rig.ExitCodeOf([&] { rig.raw.ShowRawPicture("logow", w, h); }), 2);
    }
    {
      Rig rig;
      EXPECT_EQ(rig.ExitCodeOf([&] { rig.raw.DrawRawPicture("OKNO.RAW", w, h, 0, 0); }), 2);
    }
    {
      Rig rig;
      rig.tm.WriteFile("logow.raw", "");
      EXPECT_EQ(rig.ExitCodeOf([&] { rig.raw.ShowRawPicture("logow", w, h); }), 2);
    }
  }
}

// --- Palette files -------------------------------------------------------------

TEST_F(RawTest, TheFirstLineTellsTheKindOfPaletteFile) {
  const auto plain = [](int e) { return PlainColour(e); };
  const auto quartered = [](int e) { return Quartered(JascColour(e)); };
  const auto undivided = [](int e) { return LowSixBits(JascColour(e)); };
  const auto black = [](int) { return Entry{0, 0, 0}; };
  struct Case {
    const char* name;
    std::string file;
    std::function<Entry(int)> want;
  };
  const Case cases[] = {
      {"plain, CR LF", kPlainHeader + Colours(PlainColour, "\r\n"), plain},
      {"JASC-PAL, CR LF: values divided by 4", kJascHeader + Colours(JascColour, "\r\n"),
       quartered},
      {"JASC-PAL, CR alone ends a line too", "JASC-PAL\r0100\r256\r" + Colours(JascColour, "\r"),
       quartered},
      {"JASC-PAL and a blank is plain: not divided, the DAC keeps 6 bits",
       "JASC-PAL \r\n0100\r\n256\r\n" + Colours(JascColour, "\r\n"), undivided},
      {"jasc-pal in other case is plain",
       "Jasc-Pal\r\n0100\r\n256\r\n" + Colours(JascColour, "\r\n"), undivided},
      {"LF alone ends no line: the header runs to the end, all black",
       "JASC-PAL\n0100\n256\n" + Colours(JascColour, "\n"), black},
      {"plain, LF alone: all black", "a\nb\nc\n" + Colours(PlainColour, "\n"), black},
      {"header lines of any content, numbers spread any way",
       "JASC-PAL?\r\n1 2 3\r\n\r\n" + Colours(PlainColour, "\t \r\n\r\n\x01"), plain},
      {"a file that ends early: the rest black", kPlainHeader + "1 2 3\r\n4 5",
       [](int e) {
         return e == 0 ? Entry{1, 2, 3} : e == 1 ? Entry{4, 5, 0} : Entry{0, 0, 0};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tm.WriteFile("logow.raw", Picture(2, 2));
    tm.WriteFile("logow.pal", c.file);
    raw.ShowRawPicture("logow", 2, 2);
    for (int e = 0; e < 256; ++e) {
      ASSERT_EQ(machine().vga().DacEntry(static_cast<uint8_t>(e)), c.want(e)) << "entry " << e;
    }
    EXPECT_EQ(FilesLeftOpen(), 0);
  }
}

TEST_F(RawTest, OnlyTheLowByteOfEachNumberCounts) {
  struct Case {
    const char* name;
    std::string header;
    std::string numbers;  // entries 0 and 1
    Entry want0, want1;
  };
  const Case cases[] = {
      // Above 63 goes to the DAC as it is, which keeps the low 6 bits.
      {"plain", kPlainHeader, "100 64 127 +7 -1 261", {36, 0, 63}, {7, 63, 5}},
      // The low byte first, then divided by 4.
      {"JASC-PAL", kJascHeader, "1023 -5 256 +255 -256 259", {63, 62, 0}, {63, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tm.WriteFile("logow.raw", "");
    tm.WriteFile("logow.pal", c.header + c.numbers);
    raw.ShowRawPicture("logow", 0, 0);
    EXPECT_EQ(machine().vga().DacEntry(0), c.want0);
    EXPECT_EQ(machine().vga().DacEntry(1), c.want1);
  }
}

// --- Failures ----------------------------------------------------------------

TEST(RawPictureFailure, AMissingRawFileEndsTheProgramBeforeTheScreenChanges) {
  Rig rig;
  rig.tm.WriteFile("logow.pal", kPlainHeader + Colours(PlainColour, "\r\n"));
  rig.machine().console().WriteLn("C:\\VEXIL>");
  const std::string screenBefore = rig.machine().console().ScreenText();
  const Dac dacBefore = rig.DacNow();

  EXPECT_EQ(rig.ExitCodeOf([&] { rig.raw.ShowRawPicture("logow", 320, 200); }), 2);
  ASSERT_TRUE(rig.atExit.ended);
  EXPECT_TRUE(rig.atExit.textMode);
  EXPECT_EQ(rig.atExit.screenText, screenBefore);
  EXPECT_TRUE(rig.atExit.dac == dacBefore);
}

TEST(RawPictureFailure, AMissingPaletteFileEndsTheProgramInMode13hAllBlack) {
  Rig rig;
  rig.tm.WriteFile("logow.raw", Picture(320, 200));
  EXPECT_EQ(rig.ExitCodeOf([&] { rig.raw.ShowRawPicture("logow", 320, 200); }), 2);
  ASSERT_TRUE(rig.atExit.ended);
  EXPECT_FALSE(rig.atExit.textMode);
  EXPECT_TRUE(rig.atExit.dac == Dac{}) << "every colour black";
}

TEST(RawPictureFailure, ATokenThatIsNotANumberIsError106) {
  Rig rig;
  rig.tm.WriteFile("logow.raw", Picture(320, 200));
  rig.tm.WriteFile("logow.pal", kPlainHeader + "1 2 3\r\n4 5x 6\r\n");
  EXPECT_EQ(rig.ExitCodeOf([&] { rig.raw.ShowRawPicture("logow", 320, 200); }), 106);
  ASSERT_TRUE(rig.atExit.ended);
  EXPECT_EQ(rig.atExit.dac[0], (Entry{1, 2, 3})) << "the entries before it are set";
  EXPECT_EQ(rig.atExit.dac[1], (Entry{0, 0, 0}));
}

}  // namespace
}  // namespace vexil
