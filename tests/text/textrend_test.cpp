// Text in the desktop mode (376 x 308, 94 bytes a line), read back from the
// planes and compared with a picture painted here pixel by pixel straight
// from the ROM bitmaps (bit 7 of a row on the left). Byte writes are counted
// through the cost model: each one is a 16-bit OUT of the map mask and one
// display-memory cycle, each glyph row one read of the video ROM.
#include "text/textrend.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "display/draw.hpp"
#include "display/vidmode.hpp"
#include "pc/bios/rom_fonts.hpp"
#include "support/test_machine.hpp"

namespace vexil {
namespace {

constexpr pc::Nanoseconds kWriteNs = 2 * pc::cost::kPortAccessNs + pc::cost::kDisplayMemoryNs;
constexpr pc::Nanoseconds kRomRowNs = pc::cost::kRamAccessNs;

struct RomSet {
  const char* name;
  const uint8_t* rows;
  int height;
  uint16_t type;  // for SelectFont
};
const RomSet kSet8x8{"8x8", pc::kRomFont8x8.data(), 8, TextRender::kFont8x8};
const RomSet kSet8x14{"8x14", pc::kRomFont8x14.data(), 14, TextRender::kFont8x14};

bool RomBit(const RomSet& set, uint8_t c, int row, int column) {
  return (set.rows[c * set.height + row] >> (7 - column)) & 1;
}

// "«" and "»" in code page 437.
const std::string kOpen(1, static_cast<char>(TextRender::kMarkOpen));
const std::string kClose(1, static_cast<char>(TextRender::kMarkClose));

// The page as it should look, painted one pixel at a time.
class Picture {
 public:
  static constexpr int kWidth = 376;
  static constexpr int kHeight = 308;

  explicit Picture(uint8_t background) : pixels_(kWidth * kHeight, background) {}

  uint8_t At(int x, int y) const { return pixels_[y * kWidth + x]; }
  void Set(int x, int y, uint8_t colour) { pixels_[y * kWidth + x] = colour; }

  void Glyph(const RomSet& set, uint8_t c, int x, int y, uint8_t colour) {
    for (int row = 0; row < set.height; ++row) {
      for (int column = 0; column < 8; ++column) {
        if (RomBit(set, c, row, column)) Set(x + column, y + row, colour);
      }
    }
  }
  void Text(const RomSet& set, int x, int y, uint8_t colour, const std::string& text) {
    for (const char ch : text) {
      Glyph(set, static_cast<uint8_t>(ch), x, y, colour);
      x += 8;
    }
  }
  void Shadowed(const RomSet& set, int x, int y, uint8_t colour, uint8_t shadow,
                const std::string& text) {
    Text(set, x + 1, y + 1, shadow, text);
    Text(set, x, y, colour, text);
  }
  // Face inside, light top and left edges, shadow bottom and right edges;
  // corners (x2, y1) and (x1, y2) light, (x2, y2) shadow.
  void Panel(int x1, int y1, int x2, int y2, uint8_t light, uint8_t face, uint8_t shadow) {
    for (int y = y1; y <= y2; ++y) {
      for (int x = x1; x <= x2; ++x) {
        Set(x, y, x == x1 || y == y1 ? light : x == x2 || y == y2 ? shadow : face);
      }
    }
  }

 private:
  std::vector<uint8_t> pixels_;
};

class TextRenderTest : public ::testing::Test {
 protected:
  TextRenderTest() {
    video.DisplayInit();
    video.SetTweakedMode(kDesktopMode, 376);
    text.TextInit();
    text.LoadRomFont();
  }

  pc::Machine& machine() { return tm.machine(); }
  uint16_t OffsetOf(int x, int y) const {
    const ScreenMetrics& m = video.Metrics;
    return static_cast<uint16_t>(m.PageOffset + y * m.BytesPerLine + x / 4);
  }
  uint8_t Pixel(int x, int y) {
    return std::as_const(machine().vga()).Plane(x % 4)[OffsetOf(x, y)];
  }
  void SetPixel(int x, int y, uint8_t colour) {
    machine().vga().Plane(x % 4)[OffsetOf(x, y)] = colour;
  }
  void Fill(int x1, int y1, int x2, int y2, uint8_t colour) {
    for (int y = y1; y < y2; ++y) {
      for (int x = x1; x < x2; ++x) SetPixel(x, y, colour);
    }
  }
  void FillPage(uint8_t colour) { Fill(0, 0, Picture::kWidth, Picture::kHeight, colour); }
  void ClearWindow() {
    for (int p = 0; p < 4; ++p) std::ranges::fill(machine().vga().Plane(p), uint8_t{0});
  }
  uint8_t MapMask() { return machine().vga().Sequencer(0x02); }

  // The planes agree with the picture over x1..x2 - 1 by y1..y2 - 1.
  ::testing::AssertionResult Shows(const Picture& expected, int x1 = 0, int y1 = 0,
                                   int x2 = Picture::kWidth, int y2 = Picture::kHeight) {
    int wrong = 0;
    ::testing::Message first;
    for (int y = y1; y < y2; ++y) {
      for (int x = x1; x < x2; ++x) {
        const int got = Pixel(x, y), want = expected.At(x, y);
        if (got != want && wrong++ == 0) {
          first << "(" << x << ", " << y << ") is " << got << ", not " << want;
        }
      }
    }
    if (wrong == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong << " pixels differ, first " << first;
  }

  // Virtual time spent since `before`.
  pc::Nanoseconds Since(pc::Nanoseconds before) { return machine().NowNs() - before; }

  testing_support::TestMachine tm;
  VideoMode video{tm.machine()};
  Draw draw{tm.machine(), video};
  TextRender text{tm.machine(), video, draw};
};

// Every glyph of both ROM sets at each x mod 4, drawn over a coloured area:
// set pixels take the colour, clear ones keep the area's, nothing outside
// the cell changes, and each row costs one write per group of four pixels
// that holds a set pixel, so two at most at x = 4k and three otherwise.
TEST_F(TextRenderTest, GlyphsMatchTheRomBitmapsWithOneWritePerGroup) {
  constexpr uint8_t kArea = 0x06, kInk = 0x0E;
  constexpr int kY = 50;
  for (const RomSet* set : {&kSet8x8, &kSet8x14}) {
    text.SelectFont(set->type);
    for (int c = 0; c < 256; ++c) {
      for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(testing::Message() << set->name << " glyph " << c << " at x mod 4 = " << s);
        const int x = 100 + s;
        Fill(96, kY - 2, 112, kY + 16, kArea);
        Picture expected(kArea);
        expected.Glyph(*set, static_cast<uint8_t>(c), x, kY, kInk);
        int writes = 0;
        for (int row = 0; row < set->height; ++row) {
          std::set<int> groups;
          for (int column = 0; column < 8; ++column) {
            if (RomBit(*set, static_cast<uint8_t>(c), row, column)) groups.insert((x + column) / 4);
          }
          writes += static_cast<int>(groups.size());
        }

        const pc::Nanoseconds before = machine().NowNs();
        EXPECT_EQ(text.DrawGlyph(static_cast<uint8_t>(c), x, kY, kInk), 8);
        EXPECT_EQ(Since(before), set->height * kRomRowNs + writes * kWriteNs);
        ASSERT_TRUE(Shows(expected, 96, kY - 2, 112, kY + 16));
      }
    }
  }
}

// A full row touches exactly two bytes at x = 4k and three at any other x;
// the map mask is left at the last one written.
TEST_F(TextRenderTest, FullBlockTouchesTwoOrThreeBytesARow) {
  constexpr uint8_t kFullBlock = 219;
  const struct {
    int x;
    int bytesPerRow;
    uint8_t lastMask;
  } cases[] = {{40, 2, 0x0F}, {41, 3, 0x01}, {42, 3, 0x03}, {43, 3, 0x07}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "x = " << c.x);
    const pc::Nanoseconds before = machine().NowNs();
    text.DrawGlyph(kFullBlock, static_cast<int16_t>(c.x), 20, 1);
    EXPECT_EQ(Since(before), 8 * kRomRowNs + 8 * c.bytesPerRow * kWriteNs);
    EXPECT_EQ(MapMask(), c.lastMask);
  }
}

// The byte offset is y * BytesPerLine + x div 4 + PageOffset, formed modulo
// 64 KB: with the page near the top of the window the glyph's lower rows
// continue at offset 0.
TEST_F(TextRenderTest, GlyphsFollowThePageOffsetAndWrapAt64K) {
  const struct {
    const char* name;
    uint16_t pageOffset;
    int16_t x, y;
  } cases[] = {
      {"page at 0", 0, 9, 3},
      {"page at 1000", 1000, 9, 3},
      {"rows 3 on past the top of the window", 65536 - 94 * 5, 9, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearWindow();
    video.Metrics.PageOffset = c.pageOffset;
    Picture expected(0);
    expected.Glyph(kSet8x8, 'W', c.x, c.y, 0x21);
    text.DrawGlyph('W', c.x, c.y, 0x21);
    EXPECT_TRUE(Shows(expected, 0, 0, 40, 20));
    // Nothing went anywhere else in the window.
    int painted = 0;
    for (int p = 0; p < 4; ++p) {
      for (const uint8_t b : std::as_const(machine().vga()).Plane(p)) painted += b != 0;
    }
    int set = 0;
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 40; ++x) set += expected.At(x, y) != 0;
    }
    EXPECT_EQ(painted, set);
  }
}

TEST_F(TextRenderTest, FontTypesChooseTheSetAndLineHeight) {
  const struct {
    uint16_t type;
    const RomSet* set;
    int lineHeight;
  } cases[] = {
      {1, &kSet8x14, 15}, {0, &kSet8x8, 9}, {1, &kSet8x14, 15}, {2, &kSet8x8, 9},
      {1, &kSet8x14, 15}, {3, &kSet8x8, 9}, {1, &kSet8x14, 15}, {0xFFFF, &kSet8x8, 9},
  };
  const std::string sample = "Ag" + kClose;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "SelectFont " << c.type);
    text.SelectFont(c.type);
    EXPECT_EQ(text.FontType(), static_cast<uint8_t>(c.type));
    EXPECT_EQ(text.LineHeight(), c.lineHeight);
    EXPECT_EQ(text.TextWidth(sample), 24);
    FillPage(0);
    Picture expected(0);
    expected.Text(*c.set, 30, 40, 0x0F, sample);
    text.DrawText(30, 40, 0x0F, sample);
    EXPECT_TRUE(Shows(expected, 0, 30, 80, 70));
  }
  // LoadRomFont makes the 8x8 set current again.
  text.SelectFont(1);
  text.LoadRomFont();
  EXPECT_EQ(text.FontType(), 0);
  EXPECT_EQ(text.LineHeight(), 9);
}

// DrawText draws every code with its own glyph, 174 and 175 included, eight
// pixels apart; an empty text touches nothing.
TEST_F(TextRenderTest, DrawTextAdvancesEightPixelsAndIgnoresMarks) {
  const std::string line = "Ok" + kOpen + "12" + kClose + "!";
  Picture expected(0);
  expected.Text(kSet8x8, 13, 7, 0x2A, line);
  text.DrawText(13, 7, 0x2A, line);
  EXPECT_TRUE(Shows(expected));

  const pc::Nanoseconds before = machine().NowNs();
  text.DrawText(13, 7, 0x2A, "");
  text.DrawShadowedText(13, 7, 0x2A, 0x01, "");
  text.DrawMarkedText(13, 7, 0x2A, 0x01, "");
  EXPECT_EQ(Since(before), 0);
  EXPECT_TRUE(Shows(expected));
}

// The shadow pass at (x + 1, y + 1) comes first, the text on top of it, so
// where the two meet the text colour wins.
TEST_F(TextRenderTest, ShadowedTextDrawsTheShadowFirst) {
  FillPage(0x33);
  const std::string title = "Wymiana";
  Picture expected(0x33);
  expected.Text(kSet8x8, 141, 16, 253, title);
  const Picture shadowOnly = expected;
  expected.Text(kSet8x8, 140, 15, 255, title);
  // The fixture needs places where the passes overlap.
  int overlaps = 0;
  for (int y = 15; y < 24; ++y) {
    for (int x = 140; x < 140 + 57; ++x) {
      overlaps += shadowOnly.At(x, y) == 253 && expected.At(x, y) == 255;
    }
  }
  ASSERT_GT(overlaps, 0);

  text.DrawShadowedText(140, 15, 255, 253, title);
  EXPECT_TRUE(Shows(expected));
}

// Runs of marked text: where each starts (in characters from the text's x)
// and the colour it is drawn in.
struct ColouredRun {
  int column;
  std::string chars;
  uint8_t colour;
};

struct MarkCase {
  const char* name;
  std::string text;
  std::vector<ColouredRun> runs;
  int width;
};

TEST_F(TextRenderTest, MarkedTextObeysColourMarksAndMeasuresWithoutThem) {
  constexpr uint8_t kInk = 0x0F, kShadow = 0x08;
  const MarkCase cases[] = {
      {"empty", "", {}, 0},
      {"no marks", "Dema", {{0, "Dema", kInk}}, 32},
      {"mark at the start", kOpen + "12" + kClose + "Hello", {{0, "Hello", 12}}, 40},
      {"mark that is no number",
       "A" + kOpen + "x" + kClose + "B",
       {{0, "A", kInk}, {1, "B", kInk}},
       16},
      {"lone close is a character", "Conecting " + kClose, {{0, "Conecting " + kClose, kInk}}, 88},
      {"empty mark restores the call's colour",
       "Ab" + kOpen + "200" + kClose + "cd" + kOpen + kClose + "ef",
       {{0, "Ab", kInk}, {2, "cd", 200}, {4, "ef", kInk}},
       48},
      {"bad mark restores the call's colour, not the last",
       kOpen + "7" + kClose + "a" + kOpen + "3 " + kClose + "b",
       {{0, "a", 7}, {1, "b", kInk}},
       16},
      {"leading blanks and a sign",
       "x" + kOpen + "  -3" + kClose + "y",
       {{0, "x", kInk}, {1, "y", 253}},
       16},
      {"low 8 bits", kOpen + "+300" + kClose + "q", {{0, "q", 44}}, 8},
      {"sign alone", kOpen + "-" + kClose + "z", {{0, "z", kInk}}, 8},
      {"unclosed mark ends the text", "Hi" + kOpen + "14 and more", {{0, "Hi", kInk}}, 16},
      {"close after a closed mark is a character",
       "a" + kClose + "b" + kOpen + "9" + kClose + "c" + kClose + "d",
       {{0, "a" + kClose + "b", kInk}, {3, "c" + kClose + "d", 9}},
       48},
  };
  for (const MarkCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text.TextWidth(c.text), c.width);
    FillPage(0);
    Picture expected(0);
    for (const ColouredRun& run : c.runs) {
      expected.Shadowed(kSet8x8, 20 + 8 * run.column, 30, run.colour, kShadow, run.chars);
    }
    text.DrawMarkedText(20, 30, kInk, kShadow, c.text);
    EXPECT_TRUE(Shows(expected));
  }
}

TEST_F(TextRenderTest, CentreTextPadsWithSpacesToFitTheWidth) {
  const struct {
    uint16_t width;
    std::string text;
    std::string expected;
  } cases[] = {
      {70, "Dema", "  Dema  "},
      {48, "Dema", " Dema "},
      {47, "Dema", "Dema"},
      {32, "Dema", "Dema"},
      {20, "Dema", "Dema"},
      {16, "", "  "},
      {0, "", ""},
      // Marks take no width, so the padding goes by the drawn letters.
      {48, kOpen + "12" + kClose + "OK", "  " + kOpen + "12" + kClose + "OK  "},
      // No more than 255 characters.
      {65535, "ab", std::string(126, ' ') + "ab" + std::string(126, ' ')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " \"" << c.text << "\"");
    EXPECT_EQ(text.CentreText(c.width, c.text), c.expected);
  }
  // The advance is 8 with the 8x14 set too.
  text.SelectFont(1);
  EXPECT_EQ(text.CentreText(70, "Dema"), "  Dema  ");
}

// A panel just large enough for the label, both corners included, the label
// inset by one pixel, or by two with the bevel turned round when pressed.
TEST_F(TextRenderTest, LabelPanelFitsTheLabel) {
  constexpr uint8_t kLight = 0xFF, kDark = 0x99, kFace = 0xCA, kInk = 0x00, kShadow = 0xFD;
  constexpr uint8_t kDesk = 0x03;
  constexpr int16_t kX = 60, kY = 40;
  const struct {
    const char* name;
    const RomSet* set;
    std::string label;
    bool pressed;
    int width, height;  // of the panel, in pixels
    std::vector<ColouredRun> runs;
  } cases[] = {
      {"X, raised", &kSet8x8, "X", false, 11, 11, {{0, "X", kInk}}},
      {"X, pressed", &kSet8x8, "X", true, 11, 11, {{0, "X", kInk}}},
      {"X in the 8x14 set", &kSet8x14, "X", false, 11, 17, {{0, "X", kInk}}},
      {"marked label",
       &kSet8x8,
       "O" + kOpen + "12" + kClose + "K",
       false,
       19,
       11,
       {{0, "O", kInk}, {1, "K", 12}}},
      {"marked label, pressed, 8x14",
       &kSet8x14,
       "O" + kOpen + "12" + kClose + "K",
       true,
       19,
       17,
       {{0, "O", kInk}, {1, "K", 12}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    text.SelectFont(c.set->type);
    FillPage(kDesk);
    Picture expected(kDesk);
    const int x2 = kX + c.width - 1, y2 = kY + c.height - 1;
    const int inset = c.pressed ? 2 : 1;
    expected.Panel(kX, kY, x2, y2, c.pressed ? kDark : kLight, kFace, c.pressed ? kLight : kDark);
    for (const ColouredRun& run : c.runs) {
      expected.Shadowed(*c.set, kX + inset + 8 * run.column, kY + inset, run.colour, kShadow,
                        run.chars);
    }
    text.DrawLabelPanel(kX, kY, kLight, kDark, kFace, kInk, kShadow, c.label, c.pressed);
    EXPECT_TRUE(Shows(expected));
  }
}

}  // namespace
}  // namespace vexil
