// The drawing primitives in the desktop mode (376 x 308, 94 bytes a line):
// the pixels each one sets, read back from the planes, the writes the fills
// and lines make, the image block's layout and its round trip to any x, the
// page offset, and the picture the adapter scans out.
#include "display/draw.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "display/vidmode.hpp"
#include "pc/vga/dac.hpp"
#include "support/test_machine.hpp"

namespace vexil {
namespace {

using Point = std::pair<int, int>;
using PixelSet = std::set<Point>;

// Both ends are included, so Row(5, 8, 10) is four pixels. An x2 left of x1 gives the empty set.
PixelSet Row(int x1, int x2, int y) {
  PixelSet s;
  for (int x = x1; x <= x2; ++x) s.insert({x, y});
  return s;
}
PixelSet Column(int x, int y1, int y2) {
  PixelSet s;
  for (int y = y1; y <= y2; ++y) s.insert({x, y});
  return s;
}
// Overlapping parts merge because the result is a set, so a pixel shared by two parts counts once
// when a test checks the size.
PixelSet Union(std::initializer_list<PixelSet> parts) {
  PixelSet s;
  for (const PixelSet& p : parts) s.insert(p.begin(), p.end());
  return s;
}

// Tests draw through `draw` and then look at the plane memory itself, so a primitive is judged by
// the bytes it leaves and not by another drawing call reading them back.
class DrawTest : public ::testing::Test {
 protected:
  // The mode set clears the planes and fills in video.Metrics, which the helpers below need: with
  // a Width and Height of 0, Painted would find nothing at all.
  DrawTest() { video.SetTweakedMode(kDesktopMode, 376); }

  pc::Machine& machine() { return tm.machine(); }
  // Four neighbouring pixels share one offset, one in each plane. Pixel (5, 10) at page offset 0
  // is byte 10 * 94 + 5 / 4 = 941 of plane 5 % 4 = 1. The cast wraps the sum at 64 KB, as the page
  // offset tests need.
  uint16_t OffsetOf(int x, int y) const {
    const ScreenMetrics& m = video.Metrics;
    return static_cast<uint16_t>(m.PageOffset + y * m.BytesPerLine + x / 4);
  }
  // Reads the plane directly, so neither the read map nor the map mask matters. x must not be
  // negative, since x % 4 picks the plane.
  uint8_t Pixel(int x, int y) {
    return std::as_const(machine().vga()).Plane(x % 4)[OffsetOf(x, y)];
  }
  // Stores straight into the plane and leaves the map mask as the last primitive set it.
  void SetPixel(int x, int y, uint8_t colour) {
    machine().vga().Plane(x % 4)[OffsetOf(x, y)] = colour;
  }
  // Every pixel of the page that is not colour 0.
  PixelSet Painted() {
    // Only the Width by Height pixels at the current PageOffset are looked at. A pixel drawn in
    // colour 0 looks like an untouched one, so tests draw in other colours.
    PixelSet s;
    for (int y = 0; y < video.Metrics.Height; ++y) {
      for (int x = 0; x < video.Metrics.Width; ++x) {
        if (Pixel(x, y) != 0) s.insert({x, y});
      }
    }
    return s;
  }
  uint8_t MapMask() { return machine().vga().Sequencer(0x02); }
  // Wipes all of each plane and not just the visible page, so bytes written beyond the page cannot
  // leak into the next case.
  void Clear() {
    for (int p = 0; p < 4; ++p) std::ranges::fill(machine().vga().Plane(p), uint8_t{0});
  }

  // The order of these three matters: members are built from the top down, video needs the
  // machine, and draw needs both.
  testing_support::TestMachine tm;
  VideoMode video{tm.machine()};
  Draw draw{tm.machine(), video};
};

struct BoxCase {
  const char* name;
  int16_t x1, y1, x2, y2;
  PixelSet expected;
};

TEST_F(DrawTest, FillBoxLeavesOutRightColumnAndBottomRow) {
  // The second corner is exclusive: 5 to 9 paints columns 5 to 8. In "ends and middle", columns 3
  // to 13 split into pixel 3 alone in byte 0, the whole bytes 1 and 2 (columns 4 to 11), and
  // pixels 12 and 13 in byte 3, so both partial edges and the middle are exercised.
  const BoxCase cases[] = {
      {"four columns over two bytes", 5, 10, 9, 12, Union({Row(5, 8, 10), Row(5, 8, 11)})},
      {"no columns", 5, 10, 5, 12, {}},
      {"no rows", 5, 10, 6, 10, {}},
      {"right of left, signed", 10, 0, -5, 3, {}},
      {"below top, signed", 0, 10, 3, -2, {}},
      {"one pixel", 1, 0, 2, 1, {{1, 0}}},
      {"one whole byte", 4, 3, 8, 4, Row(4, 7, 3)},
      {"inside one byte", 1, 3, 3, 5, Union({Row(1, 2, 3), Row(1, 2, 4)})},
      {"ends and middle", 3, 7, 14, 8, Row(3, 13, 7)},
      {"whole line", 0, 307, 376, 308, Row(0, 375, 307)},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.name);
    Clear();
    draw.FillBox(c.x1, c.y1, c.x2, c.y2, 0x37);
    // Comparing whole sets catches stray pixels as well as missing ones; the loop after it checks
    // the colour, which the set does not record.
    EXPECT_EQ(Painted(), c.expected);
    for (const Point& p : c.expected) EXPECT_EQ(Pixel(p.first, p.second), 0x37);
  }
  // A fill leaves the map mask at the last value it wrote. Pixel 1 lies in plane 1, so that is 1
  // << 1 = 2.
  draw.FillBox(1, 0, 2, 1, 0x37);
  EXPECT_EQ(MapMask(), 0x02);
}

struct LineCase {
  const char* name;
  int16_t x1, y1, x2, y2;
  PixelSet expected;
};

TEST_F(DrawTest, LinesIncludeBothEndsInEitherDirection) {
  // Each pixel is the one nearest the true line, and a tie goes to the larger coordinate. For
  // (0,0) to (4,2) the exact y at x = 1 is 0.5, which gives 1, and at x = 3 it is 1.5, which gives
  // 2. The reversed run must settle ties the same way.
  const LineCase cases[] = {
      {"vertical", 10, 10, 10, 20, Column(10, 10, 20)},
      {"single point", 7, 7, 7, 7, {{7, 7}}},
      {"horizontal over three bytes", 2, 5, 13, 5, Row(2, 13, 5)},
      {"horizontal inside one byte", 5, 1, 6, 1, Row(5, 6, 1)},
      {"horizontal whole bytes", 4, 2, 11, 2, Row(4, 11, 2)},
      {"45 degrees", 3, 3, 9, 9, {{3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 9}}},
      {"45 degrees rising", 0, 8, 4, 4, {{0, 8}, {1, 7}, {2, 6}, {3, 5}, {4, 4}}},
      {"x-major", 0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
      {"y-major", 0, 0, 2, 4, {{0, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}}},
      {"x-major rising over bytes",
       2,
       3,
       9,
       1,
       {{2, 3}, {3, 3}, {4, 2}, {5, 2}, {6, 2}, {7, 2}, {8, 1}, {9, 1}}},
      {"y-major across a byte", 3, 0, 4, 3, {{3, 0}, {3, 1}, {4, 2}, {4, 3}}},
  };
  for (const LineCase& c : cases) {
    // Swapping the ends must not change a single pixel; otherwise a line drawn one way could not
    // be erased by drawing it the other way.
    for (const bool reversed : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (reversed ? ", reversed" : ""));
      Clear();
      if (reversed) {
        draw.DrawLine(c.x2, c.y2, c.x1, c.y1, 0x4C);
      } else {
        draw.DrawLine(c.x1, c.y1, c.x2, c.y2, 0x4C);
      }
      EXPECT_EQ(Painted(), c.expected);
    }
  }
}

// Longer lines: one pixel per step of the major axis, the same set both ways.
TEST_F(DrawTest, LongLinesAreSymmetricWithOnePixelPerStep) {
  // Both kinds of major axis are covered: the first line has dx 375 and dy 307 and needs 376
  // pixels, while (40,5) to (61,290) has dx 21 and dy 285 and needs 286.
  const int16_t lines[][4] = {{0, 0, 375, 307}, {375, 0, 0, 307},     {17, 200, 300, 133},
                              {40, 5, 61, 290}, {100, 100, 101, 250}, {5, 300, 370, 299}};
  for (const auto& l : lines) {
    SCOPED_TRACE(testing::Message() << l[0] << "," << l[1] << " - " << l[2] << "," << l[3]);
    Clear();
    draw.DrawLine(l[0], l[1], l[2], l[3], 1);
    const PixelSet forward = Painted();
    Clear();
    draw.DrawLine(l[2], l[3], l[0], l[1], 1);
    EXPECT_EQ(Painted(), forward);
    const int dx = std::abs(l[2] - l[0]), dy = std::abs(l[3] - l[1]);
    // One pixel at each position along the major axis, each a step from the
    // one before.
    std::set<int> along;
    for (const Point& p : forward) along.insert(dx >= dy ? p.first : p.second);
    // The two size checks work together. max(dx, dy) + 1 distinct positions means there is no gap
    // along the major axis, and an equal pixel count means no position holds two pixels.
    EXPECT_EQ(along.size(), static_cast<size_t>(std::max(dx, dy) + 1));
    EXPECT_EQ(forward.size(), along.size());
    for (const Point& p : forward) {
      // A diagonal neighbour counts, so this rules out isolated pixels that the counts above would
      // let through.
      const bool hasNeighbour = std::ranges::any_of(forward, [&](const Point& q) {
        return q != p && std::abs(q.first - p.first) <= 1 && std::abs(q.second - p.second) <= 1;
      });
      EXPECT_TRUE(hasNeighbour) << p.first << "," << p.second;
    }
    EXPECT_TRUE(forward.contains({l[0], l[1]}));
    EXPECT_TRUE(forward.contains({l[2], l[3]}));
  }
}

// Fills write whole bytes under one map mask; an x-major line writes each
// run of pixels that shares a byte and a row once. Each map-mask change is a
// 16-bit OUT (two bus cycles), each byte one display-memory cycle.
TEST_F(DrawTest, WritesWholeBytesAndCollectsLinePixels) {
  struct Case {
    const char* name;
    std::function<void()> op;
    int maskWrites;
    int byteWrites;
  };
  // The counts follow from the edges. A box row spanning several bytes sets the mask three times,
  // for left edge, middle and right edge, even if the edges are whole bytes: 376 pixels cost 1 +
  // 92 + 1 = 94 bytes. A box within one byte needs one mask a row, and FillRows one mask for all
  // its 2 * 94 = 188 bytes.
  const Case cases[] = {
      {"whole-line box row", [&] { draw.FillBox(0, 0, 376, 1, 5); }, 3, 94},
      {"box of 3 rows", [&] { draw.FillBox(3, 0, 14, 3, 5); }, 9, 12},
      {"box inside one byte", [&] { draw.FillBox(1, 0, 3, 4, 5); }, 4, 4},
      {"rows", [&] { draw.FillRows(0, 2, 5); }, 1, 188},
      {"horizontal line", [&] { draw.DrawLine(1, 0, 374, 0, 5); }, 3, 94},
      // Rows 0 and 1, twenty pixels each: five bytes per row.
      {"x-major line", [&] { draw.DrawLine(0, 0, 39, 1, 5); }, 10, 10},
      {"45-degree line", [&] { draw.DrawLine(0, 0, 7, 7, 5); }, 8, 8},
      {"vertical line", [&] { draw.DrawLine(9, 0, 9, 99, 5); }, 1, 100},
      // Four columns of 25 rows: the mask changes when x steps.
      {"y-major line", [&] { draw.DrawLine(0, 0, 3, 99, 5); }, 4, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const pc::Nanoseconds before = machine().NowNs();
    c.op();
    // The machine's clock serves as the access counter. The match is exact, so an extra read of
    // display memory or a redundant mask write shows up as added time.
    EXPECT_EQ(machine().NowNs() - before, c.maskWrites * 2 * pc::cost::kPortAccessNs +
                                              c.byteWrites * pc::cost::kDisplayMemoryNs);
  }
}

TEST_F(DrawTest, FrameBoxDrawsTheOutlineOnly) {
  // Unlike FillBox, both corners are part of the frame: columns 2 to 6 and rows 3 to 5.
  draw.FrameBox(2, 3, 6, 5, 0x21);
  const PixelSet outline = Union({Row(2, 6, 3), Row(2, 6, 5), {{2, 4}, {6, 4}}});
  EXPECT_EQ(outline.size(), 12u);
  EXPECT_EQ(Painted(), outline);
}

TEST_F(DrawTest, PanelIsLightTopLeftAndShadowBottomRight) {
  // DisplayInit has to come first, as it sets the Ui colours used here.
  video.DisplayInit();
  draw.DrawPanel(2, 1, 7, 5, video.UiLight, video.UiFace, video.UiShadow);
  // The top-right and bottom-left corners belong to the light edge, so the shadow starts one pixel
  // in from each.
  const char* const picture[] = {
      "LLLLLL",  // y = 1
      "LFFFFS",  //
      "LFFFFS",  //
      "LFFFFS",  //
      "LSSSSS",  // y = 5
  };
  for (int y = 1; y <= 5; ++y) {
    for (int x = 2; x <= 7; ++x) {
      const char want = picture[y - 1][x - 2];
      const uint8_t colour = want == 'L'   ? video.UiLight
                             : want == 'F' ? video.UiFace
                                           : video.UiShadow;
      EXPECT_EQ(Pixel(x, y), colour) << "(" << x << ", " << y << ") should be " << want;
    }
  }
  // 6 columns by 5 rows is 30. None of the three colours is 0, so Painted sees every panel pixel
  // and the count proves nothing fell outside the rectangle.
  EXPECT_EQ(Painted().size(), 30u);
}

TEST_F(DrawTest, SelectPlaneSetsWritePlaneAndReadMap) {
  // A different byte at the same offset in each plane lets a read through the display window
  // reveal which plane is selected.
  for (int p = 0; p < 4; ++p) machine().vga().Plane(p)[500] = static_cast<uint8_t>(0x10 + p);
  // Only the low two bits of the number count: 6 selects plane 6 % 4 = 2, with map mask 4.
  for (const int16_t plane : {int16_t{0}, int16_t{1}, int16_t{2}, int16_t{3}, int16_t{6}}) {
    SCOPED_TRACE(plane);
    draw.SelectPlane(plane);
    EXPECT_EQ(machine().Peek(0xA000, 500), 0x10 + plane % 4);
    EXPECT_EQ(MapMask(), 1 << (plane % 4));
  }
}

// The icon that jumps away keeps a block of 13 groups by 45 rows.
class DrawImageBlockTest : public DrawTest {
 protected:
  // The result lies in 1 to 255, so a patterned pixel never looks like a cleared one. Pixel (7, 5)
  // gives (49 + 155) % 255 + 1 = 205.
  static uint8_t Pattern(int x, int y) { return static_cast<uint8_t>((x * 7 + y * 31) % 255 + 1); }

  void PaintPattern(int x1, int y1, int x2, int y2) {
    for (int y = y1; y < y2; ++y) {
      for (int x = x1; x < x2; ++x) SetPixel(x, y, Pattern(x, y));
    }
  }
};

TEST_F(DrawImageBlockTest, LayoutIsSlicesFromTheLeftColumn) {
  // The painted area reaches past the requested right edge because the block does too: 49 columns
  // widen to 13 groups of four, which is 52 columns, 7 to 58.
  PaintPattern(0, 0, 80, 60);
  ImageBlock block(5, 0xEE);  // too short: the block is resized
  draw.GetImageBlock(7, 5, 56, 50, block);
  // Two header bytes, then 4 slices of 13 * 45 = 585 bytes: 2 + 2,340 = 2,342.
  ASSERT_EQ(block.size(), 2342u);
  EXPECT_EQ(block[0], 13);
  EXPECT_EQ(block[1], 45);
  size_t at = 2;
  // Slices count from the block's left column and not from plane 0. Slice 0 holds columns 7, 11,
  // 15 and so on, which lie in plane 3, and slice 1 starts at byte 2 + 585 = 587 with pixel (8,
  // 5).
  for (int k = 0; k < 4; ++k) {
    for (int row = 0; row < 45; ++row) {
      for (int group = 0; group < 13; ++group, ++at) {
        ASSERT_EQ(block[at], Pattern(7 + k + 4 * group, 5 + row))
            << "slice " << k << " row " << row << " group " << group;
      }
    }
  }
}

TEST_F(DrawImageBlockTest, WidthWidensToWholeGroups) {
  ImageBlock block;
  // The group count is the width divided by four, rounded up: 4 fits in one group, 5 needs two.
  // The block is reused between rounds, so its size must follow each new width and height.
  const int16_t spans[][3] = {{1, 1, 1}, {4, 1, 1}, {5, 2, 2}, {8, 2, 3}};  // width, W, rows
  for (const auto& s : spans) {
    draw.GetImageBlock(10, 20, static_cast<int16_t>(10 + s[0]), static_cast<int16_t>(20 + s[2]),
                       block);
    EXPECT_EQ(block[0], s[1]) << "width " << s[0];
    EXPECT_EQ(block[1], s[2]);
    EXPECT_EQ(block.size(), ImageBlockBytes(block[0], block[1]));
  }
}

TEST_F(DrawImageBlockTest, PutAtAnyColumnReproducesThePicture) {
  PaintPattern(7, 5, 59, 50);
  ImageBlock block;
  draw.GetImageBlock(7, 5, 56, 50, block);
  // The four targets cover each value of x % 4. The source starts at column 7, in plane 3, so the
  // slices must land in different planes from those they came from.
  for (const int16_t x : {int16_t{100}, int16_t{101}, int16_t{102}, int16_t{103}}) {
    SCOPED_TRACE(x);
    const int16_t y = 200;
    // The area is wiped each round because the previous picture sits one column to the left and
    // would spoil the border check.
    draw.FillBox(90, 190, 170, 260, 0);
    draw.PutImageBlock(x, y, block);
    // The loops run one pixel beyond the 52 by 45 picture on each side, where the cleared
    // background must survive.
    for (int row = -1; row <= 45; ++row) {
      for (int col = -1; col <= 52; ++col) {
        const bool inside = row >= 0 && row < 45 && col >= 0 && col < 52;
        ASSERT_EQ(Pixel(x + col, y + row), inside ? Pattern(7 + col, 5 + row) : 0)
            << "column " << col << " row " << row;
      }
    }
  }
}

TEST_F(DrawImageBlockTest, ShortBlockDrawsNothing) {
  // The header asks for 2 groups by 2 rows, 2 + 4 * 2 * 2 = 18 bytes, but only 5 are there. The
  // block must be refused before any access, hence the clock check.
  ImageBlock block = {2, 2, 1, 1, 1};
  const pc::Nanoseconds before = machine().NowNs();
  draw.PutImageBlock(0, 0, block);
  EXPECT_EQ(machine().NowNs(), before);
  EXPECT_TRUE(Painted().empty());
}

// Drawing on a page further down the window: every primitive but FillRows
// lands PageOffset bytes later, wrapping at 64 KB.
TEST_F(DrawTest, PageOffsetMovesEveryPrimitiveButFillRows) {
  ImageBlock saved;
  struct Case {
    const char* name;
    std::function<void()> op;
    bool moves;
  };
  // DrawLine appears twice so that both an x-major and a y-major line are tried. The image block
  // is complete: 2 + 4 * 3 * 2 = 26 bytes.
  const Case cases[] = {
      {"PutPixel", [&] { draw.PutPixel(45, 7, 3); }, true},
      {"FillBox", [&] { draw.FillBox(3, 2, 30, 9, 3); }, true},
      {"DrawLine", [&] { draw.DrawLine(1, 40, 60, 25, 3); }, true},
      {"steep DrawLine", [&] { draw.DrawLine(1, 40, 6, 3, 3); }, true},
      {"FrameBox", [&] { draw.FrameBox(2, 2, 9, 9, 3); }, true},
      {"DrawPanel", [&] { draw.DrawPanel(10, 10, 50, 30, 1, 2, 3); }, true},
      {"PutImageBlock",
       [&] {
         const ImageBlock block = {3,  2,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                   12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
         draw.PutImageBlock(6, 4, block);
       },
       true},
      {"FillRows", [&] { draw.FillRows(3, 5, 3); }, false},
  };
  // 28,952 is 94 * 308, the page right after the first. 0xFF00 forces the wrap: PutPixel(45, 7)
  // writes byte 669 at offset 0 and byte (669 + 65,280) - 65,536 = 413 here.
  for (const uint16_t pageOffset : {uint16_t{28'952}, uint16_t{0xFF00}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << " at page offset " << pageOffset);
      Clear();
      video.Metrics.PageOffset = 0;
      c.op();
      // These must be copies, since the planes are cleared and drawn on again before the
      // comparison.
      std::vector<std::vector<uint8_t>> atZero;
      for (int p = 0; p < 4; ++p) {
        auto plane = std::as_const(machine().vga()).Plane(p);
        atZero.emplace_back(plane.begin(), plane.end());
      }
      Clear();
      video.Metrics.PageOffset = pageOffset;
      c.op();
      const uint16_t shift = c.moves ? pageOffset : 0;
      for (int p = 0; p < 4; ++p) {
        auto plane = std::as_const(machine().vga()).Plane(p);
        // All 64 KB of each plane are compared, so a write outside the expected place fails as
        // well.
        for (uint32_t i = 0; i < 65'536; ++i) {
          ASSERT_EQ(plane[static_cast<uint16_t>(i + shift)], atZero[p][i])
              << "plane " << p << " byte " << i;
        }
      }
    }
  }
  // Reading back moves the same way.
  Clear();
  video.Metrics.PageOffset = 0xFF00;
  draw.FillBox(8, 1, 12, 3, 0x66);
  draw.GetImageBlock(8, 1, 12, 3, saved);
  // One group by two rows, then 4 * 1 * 2 = 8 bytes of the box's colour.
  EXPECT_EQ(saved, (ImageBlock{1, 2, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66}));
}

TEST_F(DrawTest, FillRowsCoversTheWholeLogicalLine) {
  video.SetTweakedMode(kDesktopMode, 752);  // 188 bytes a line, twice the screen
  video.Metrics.PageOffset = 1000;          // not used by FillRows
  // Rows 2 and 3 are bytes 376 to 751 of each plane. The bytes on either side, 375 and 752, must
  // stay 0, which shows that the end row is exclusive.
  draw.FillRows(2, 4, 0x19);
  for (int p = 0; p < 4; ++p) {
    const auto plane = std::as_const(machine().vga()).Plane(p);
    EXPECT_EQ(plane[2 * 188 - 1], 0);
    for (int i = 2 * 188; i < 4 * 188; ++i)
      ASSERT_EQ(plane[i], 0x19) << "plane " << p << " byte " << i;
    EXPECT_EQ(plane[4 * 188], 0);
  }
}

// What the monitor shows: the planes as the adapter scans them out.
TEST_F(DrawTest, ScannedOutFrameShowsWhatWasDrawn) {
  video.DisplayInit();
  draw.DrawPanel(20, 10, 200, 120, video.UiLight, video.UiFace, video.UiShadow);
  draw.DrawLine(0, 307, 375, 150, 0x28);
  // The frame is composed on request from the planes as they stand, so all the drawing has to be
  // done before this.
  machine().vga().ComposeFrame(machine().NowNs());
  const pc::FrameBuffer& frame = machine().vga().LastFrame();
  ASSERT_EQ(frame.width, 376);
  ASSERT_EQ(frame.height, 308);
  // Turns a colour number into the frame's pixel format: the three 6-bit DAC components widened to
  // 8 bits and packed with red highest.
  const auto rgb = [&](uint8_t colour) {
    const auto e = machine().vga().DacEntry(colour);
    return uint32_t{pc::vga::Widen6To8(e[0])} << 16 | uint32_t{pc::vga::Widen6To8(e[1])} << 8 |
           pc::vga::Widen6To8(e[2]);
  };
  const auto at = [&](int x, int y) {
    return frame.pixels[static_cast<size_t>(y * frame.width + x)];
  };
  EXPECT_EQ(at(20, 10), rgb(video.UiLight));
  EXPECT_EQ(at(200, 10), rgb(video.UiLight));
  EXPECT_EQ(at(20, 120), rgb(video.UiLight));
  EXPECT_EQ(at(21, 11), rgb(video.UiFace));
  EXPECT_EQ(at(199, 119), rgb(video.UiFace));
  EXPECT_EQ(at(200, 120), rgb(video.UiShadow));
  EXPECT_EQ(at(21, 120), rgb(video.UiShadow));
  // One pixel left of the panel the background must show. The line checked next stays at row 150
  // or below, clear of the panel's last row, 120.
  EXPECT_EQ(at(19, 10), rgb(0));
  EXPECT_EQ(at(0, 307), rgb(0x28));
  EXPECT_EQ(at(375, 150), rgb(0x28));
}

}  // namespace
}  // namespace vexil
