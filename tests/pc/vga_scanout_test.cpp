// Scan-out from the registers: 256-colour pictures chained and planar, the
// row counters (maximum scan line, start address, offset), text mode through
// the font, the attribute controller and the DAC, and when the picture counts
// as changed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <utility>

#include "pc/bios/rom_fonts.hpp"
#include "pc/bios/video_modes.hpp"
#include "pc/vga/vga.hpp"
#include "support/test_machine.hpp"

namespace {

using pc::Nanoseconds;

// Colours are 0xRRGGBB after the DAC's 6-bit guns are widened: 2Ah = 42 gives 42 x 255 / 63 = 170
// = AAh, 15h gives 55h and 3Fh gives FFh.
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kBlue = 0x0000AA;
constexpr uint32_t kRed = 0xAA0000;
constexpr uint32_t kLightGrey = 0xAAAAAA;
constexpr uint32_t kLightRed = 0xFF5555;
constexpr uint32_t kYellow = 0xFFFF55;
constexpr uint32_t kWhite = 0xFFFFFF;

// The tests set registers and memory through the ports, call Compose and then look at single
// pixels. Pixel reads the last composed frame, so a change made after Compose is not visible to it
// until the next Compose.
class ScanoutTest : public ::testing::Test {
 protected:
  void Out(uint16_t port, uint8_t value) { vga.WritePort(port, value, 0); }
  void OutIndexed(uint16_t indexPort, uint8_t index, uint8_t value) {
    Out(indexPort, index);
    Out(static_cast<uint16_t>(indexPort + 1), value);
  }
  // Reading 3DAh resets the flip-flop, so the first write to 3C0h is taken as the index. That
  // index has bit 5 clear, which gives the palette to the CPU; the closing 20h sets the bit again,
  // and without it the display would stay blank. That last write leaves the flip-flop waiting for
  // data, which is why the next call has to start with the reset too.
  void OutAttribute(uint8_t index, uint8_t value) {
    vga.ReadPort(0x3DA, 0);
    Out(0x3C0, index);
    Out(0x3C0, value);
    Out(0x3C0, 0x20);
  }
  // The default time lies in frame 0, where the cursor and blinking characters are both in their
  // visible phase.
  const pc::FrameBuffer& Compose(Nanoseconds now = 0) {
    vga.ComposeFrame(now);
    return vga.LastFrame();
  }
  // A moment in the middle of frame `frame`.
  Nanoseconds InFrame(int64_t frame) const {
    // Half a frame of margin keeps the moment clear of both frame boundaries. The length comes
    // from the current registers, so the mode has to be set before this is called.
    const Nanoseconds frameNs = vga.Timing().frameNs;
    return frame * frameNs + frameNs / 2;
  }
  uint32_t Pixel(int x, int y) const {
    const pc::FrameBuffer& f = vga.LastFrame();
    // at() throws on an index past the end, so a picture smaller than expected fails the test
    // instead of reading stray memory.
    return f.pixels.at(static_cast<size_t>(y) * static_cast<size_t>(f.width) +
                       static_cast<size_t>(x));
  }
  // DAC entry `index` as the monitor shows it: each 6-bit gun to 0..255.
  uint32_t DacRgb(uint8_t index) const {
    // Red is shifted in first and ends up in bits 16-23. The guns {1, 32, 62} become 04h, 82h and
    // FBh, so the result is 0482FBh.
    uint32_t rgb = 0;
    for (uint8_t c : vga.DacEntry(index))
      rgb = rgb << 8 | static_cast<uint32_t>(std::lround(c * 255.0 / 63.0));
    return rgb;
  }
  pc::Vga vga;
};

// ---------------------------------------------------------------------------
// 256 colours

class Mode13h : public ScanoutTest {
 protected:
  void SetUp() override { pc::ProgramVideoMode(vga, 0x13); }
  void PutPixel(int x, int y, uint8_t colour) {
    // Chained memory is linear, one byte a pixel: (160, 100) is byte 100 x 320 + 160 = 32160.
    vga.WriteMemory(static_cast<uint32_t>(y * 320 + x), colour);
  }
};

TEST_F(Mode13h, EveryPixelRowShowsOnTwoScanLines) {
  PutPixel(0, 0, 1);
  PutPixel(319, 0, 4);
  PutPixel(10, 199, 15);
  PutPixel(160, 100, 0x20);  // the first entry of the hue circle: full blue
  const pc::FrameBuffer& f = Compose();
  ASSERT_EQ(f.width, 320);
  // The frame's height counts scan lines, not pixel rows: 200 rows of two lines each.
  ASSERT_EQ(f.height, 400);
  EXPECT_NEAR(f.refreshHz, 70.086, 0.001);
  for (int line : {0, 1}) {
    EXPECT_EQ(Pixel(0, line), kBlue);
    EXPECT_EQ(Pixel(319, line), kRed);
    EXPECT_EQ(Pixel(1, line), kBlack);
  }
  EXPECT_EQ(Pixel(10, 397), kBlack);
  EXPECT_EQ(Pixel(10, 398), kWhite);
  EXPECT_EQ(Pixel(10, 399), kWhite);
  EXPECT_EQ(Pixel(160, 200), 0x0000FFu);
  EXPECT_EQ(Pixel(160, 201), 0x0000FFu);
}

TEST_F(Mode13h, DacValuesWidenAndThePelMaskSelectsTheEntry) {
  Out(0x3C8, 0x03);
  for (uint8_t v : {1, 32, 62}) Out(0x3C9, v);  // round(v x 255 / 63): 4, 130, 251
  PutPixel(5, 5, 0x83);
  Compose();
  EXPECT_EQ(Pixel(5, 10), DacRgb(0x83));
  // The mask is ANDed with the pixel value before the DAC lookup: 83h & 0Fh = 03h, the entry
  // loaded above. Memory is untouched between the two compositions, so the mask alone has to bring
  // about the new picture.
  Out(0x3C6, 0x0F);
  Compose();
  EXPECT_EQ(Pixel(5, 10), 0x0482FBu);
}

TEST_F(Mode13h, MaxScanLineStretchesRowsAndShowsFewerOfThem) {
  // Values run from 1 to 200, so they fit a byte, differ from row to row and can't be mistaken for
  // cleared memory.
  for (int y = 0; y < 200; ++y) PutPixel(7, y, static_cast<uint8_t>(y + 1));
  struct Case {
    uint8_t maxScanLine;  // CRTC 09h, bit 6 as mode 13h has it
    int linesPerRow;
  };
  // A row lasts (bits 0-4) + 1 lines, doubled when bit 7 is set: 44h gives 5, C1h gives (1 + 1) x
  // 2 = 4. Bit 6 stays set because it is line compare bit 9; clearing it could bring the split
  // onto the screen.
  constexpr Case kCases[] = {
      {0x41, 2}, {0x43, 4}, {0x44, 5}, {0xC0, 2}, {0xC1, 4}};  // bit 7: double scan
  for (const auto [maxScanLine, linesPerRow] : kCases) {
    SCOPED_TRACE(::testing::Message() << "09h = " << std::hex << int{maxScanLine});
    OutIndexed(0x3D4, 0x09, maxScanLine);
    const pc::FrameBuffer& f = Compose();
    ASSERT_EQ(f.height, 400);
    for (int line = 0; line < 400; ++line) {
      ASSERT_EQ(Pixel(7, line), DacRgb(static_cast<uint8_t>(line / linesPerRow + 1)))
          << "line " << line;
    }
  }
}

// ---------------------------------------------------------------------------
// Planar 376x308, 94 bytes a line in each plane

class Planar376x308 : public ScanoutTest {
 protected:
  // The clock is switched while the sequencer is held in reset (00h = 01h) and released afterwards
  // (03h). CRTC 00h-07h are protected after the mode set, so bit 7 of 11h is cleared before the
  // table is written.
  void SetUp() override {
    pc::ProgramVideoMode(vga, 0x13);
    OutIndexed(0x3C4, 0x04, 0x06);
    OutIndexed(0x3C4, 0x00, 0x01);
    Out(0x3C2, 0xE7);
    OutIndexed(0x3C4, 0x00, 0x03);
    OutIndexed(0x3D4, 0x11, vga.Crtc(0x11) & 0x7F);
    // The order matters: 11h = 89h sets the protection bit again, so 00h-07h must come before it.
    // The size follows from the values: 01h = 5Dh gives 94 characters of 4 pixels = 376, 12h = 33h
    // with bit 8 from 07h gives 133h + 1 = 308 lines, and 13h = 2Fh gives 47 x 2 = 94 bytes a row.
    constexpr std::pair<uint8_t, uint8_t> kPairs[] = {
        {0x00, 0x6E}, {0x01, 0x5D}, {0x02, 0x5E}, {0x03, 0x91}, {0x04, 0x62}, {0x05, 0x8F},
        {0x06, 0x62}, {0x07, 0x0F}, {0x09, 0x40}, {0x0F, 0x31}, {0x10, 0x37}, {0x11, 0x89},
        {0x12, 0x33}, {0x13, 0x2F}, {0x14, 0x00}, {0x15, 0x3C}, {0x16, 0x5C}, {0x17, 0xE3}};
    for (auto [index, value] : kPairs) OutIndexed(0x3D4, index, value);
  }
  void PutPixel(int x, int y, uint8_t colour) {
    // The map mask limits the write to one plane; four neighbouring pixels share an address and
    // would overwrite one another without it. Pixel x = 5 goes to plane 1 (mask 02h) at byte 1 of
    // its row.
    OutIndexed(0x3C4, 0x02, static_cast<uint8_t>(1 << (x & 3)));
    vga.WriteMemory(static_cast<uint32_t>(y * kBytesPerLine + x / 4), colour);
  }
  static constexpr int kBytesPerLine = 94;
};

TEST_F(Planar376x308, PixelXIsInPlaneXMod4) {
  PutPixel(0, 0, 1);
  PutPixel(1, 0, 2);
  PutPixel(375, 0, 4);
  PutPixel(5, 100, 14);
  PutPixel(375, 307, 15);
  const pc::FrameBuffer& f = Compose();
  ASSERT_EQ(f.width, 376);
  ASSERT_EQ(f.height, 308);
  EXPECT_NEAR(f.refreshHz, 86.47, 0.01);
  EXPECT_EQ(Pixel(0, 0), kBlue);
  EXPECT_EQ(Pixel(1, 0), DacRgb(2));
  // Pixel 2 shares its address with pixels 0 and 1, so black here shows that the map mask kept
  // those writes out of plane 2.
  EXPECT_EQ(Pixel(2, 0), kBlack);
  EXPECT_EQ(Pixel(4, 0), kBlack);
  EXPECT_EQ(Pixel(375, 0), kRed);
  EXPECT_EQ(Pixel(0, 1), kBlack);  // one scan line a row
  EXPECT_EQ(Pixel(5, 100), kYellow);
  EXPECT_EQ(Pixel(375, 307), kWhite);
}

TEST_F(Planar376x308, StartAddressAndOffsetPickTheRows) {
  PutPixel(8, 10, 1);
  PutPixel(20, 12, 4);
  PutPixel(40, 14, 15);
  // The start address is 941 = 03ADh, split over 0Ch and 0Dh. Skipping one byte skips four pixels,
  // so the pixel stored at (8, 10) appears at (4, 0).
  OutIndexed(0x3D4, 0x0C, (10 * kBytesPerLine + 1) >> 8);  // start at byte 1 of row 10
  OutIndexed(0x3D4, 0x0D, (10 * kBytesPerLine + 1) & 0xFF);
  Compose();
  EXPECT_EQ(Pixel(4, 0), kBlue);
  EXPECT_EQ(Pixel(16, 2), kRed);
  EXPECT_EQ(Pixel(36, 4), kWhite);

  OutIndexed(0x3D4, 0x13, 0x5E);  // 188 bytes a line: every other row
  Compose();
  EXPECT_EQ(Pixel(4, 0), kBlue);
  EXPECT_EQ(Pixel(16, 1), kRed);
  EXPECT_EQ(Pixel(36, 2), kWhite);
}

TEST_F(Planar376x308, PelPanningMovesThePictureByHalfTheValueInPixels) {
  for (int x = 0; x < 8; ++x) PutPixel(x, 0, static_cast<uint8_t>(x + 1));
  // A value of 4 moves the picture two pixels left: screen x shows stored pixel x + 2, whose
  // colour is x + 3. The check stops at x = 5 because eight pixels were drawn.
  OutAttribute(0x13, 0x04);
  Compose();
  for (int x = 0; x < 6; ++x)
    EXPECT_EQ(Pixel(x, 0), DacRgb(static_cast<uint8_t>(x + 3))) << "x " << x;
}

TEST_F(Planar376x308, LinesAfterLineCompareShowMemoryFromAddress0) {
  for (int y = 0; y < 200; ++y) PutPixel(3, y, static_cast<uint8_t>(y + 1));
  OutIndexed(0x3D4, 0x0C, (50 * kBytesPerLine) >> 8);
  OutIndexed(0x3D4, 0x0D, (50 * kBytesPerLine) & 0xFF);
  OutIndexed(0x3D4, 0x09, 0x00);  // line compare bit 9 clear
  OutIndexed(0x3D4, 0x18, 99);
  Compose();
  EXPECT_EQ(Pixel(3, 0), DacRgb(51));
  EXPECT_EQ(Pixel(3, 99), DacRgb(150));
  EXPECT_EQ(Pixel(3, 100), DacRgb(1));
  EXPECT_EQ(Pixel(3, 150), DacRgb(51));
}

// ---------------------------------------------------------------------------
// Text 80x25, 9x16 cells

class TextMode : public ScanoutTest {
 protected:
  void SetUp() override {
    pc::ProgramVideoMode(vga, 0x03);
    OutIndexed(0x3D4, 0x0A, 0x2D);  // no cursor unless a test wants one
  }
  void PutChar(int row, int col, uint8_t code, uint8_t attribute) {
    // Addresses count from A0000h, so 18000h is the text buffer at B8000h. A cell is a character
    // byte followed by its attribute.
    const uint32_t cell = 0x18000 + static_cast<uint32_t>(2 * (row * 80 + col));
    vga.WriteMemory(cell, code);
    vga.WriteMemory(cell + 1, attribute);
  }
  uint32_t CellPixel(int row, int col, int glyphRow, int dot) const {
    return Pixel(col * 9 + dot, row * 16 + glyphRow);
  }
  static bool GlyphBit(uint8_t code, int glyphRow, int dot) {
    // Bit 7 is the leftmost dot. The mask covers dots 0-7; for dot 8 it would be 0 and the answer
    // false.
    return (pc::kRomFont8x16[static_cast<size_t>(code) * 16 + static_cast<size_t>(glyphRow)] &
            (0x80 >> dot)) != 0;
  }
  // The ninth dot is left out because its rule depends on the character code. An ASSERT failure
  // here leaves this helper, not the calling test.
  void ExpectCell(int row, int col, uint8_t code, uint32_t fg, uint32_t bg) const {
    for (int r = 0; r < 16; ++r) {
      for (int d = 0; d < 8; ++d) {
        ASSERT_EQ(CellPixel(row, col, r, d), GlyphBit(code, r, d) ? fg : bg)
            << "glyph row " << r << " dot " << d;
      }
    }
  }
};

TEST_F(TextMode, CharacterColoursGoThroughTheAttributePaletteAndDac) {
  PutChar(2, 5, 'A', 0x1E);
  const pc::FrameBuffer& f = Compose();
  ASSERT_EQ(f.width, 720);
  ASSERT_EQ(f.height, 400);
  ExpectCell(2, 5, 'A', kYellow, kBlue);
  ExpectCell(2, 6, ' ', kLightGrey, kBlack);
  OutAttribute(0x0E, 0x04);  // yellow's palette register now picks DAC entry 4
  Compose();
  ExpectCell(2, 5, 'A', kRed, kBlue);
}

TEST_F(TextMode, NinthDotRepeatsTheEighthOnlyForLineDrawingCodes) {
  PutChar(0, 0, 0xC4, 0x07);  // horizontal line, in C0h-DFh
  PutChar(0, 1, 0xB1, 0x07);  // shade: bit 0 set in many rows, outside C0h-DFh
  PutChar(0, 2, 0x41, 0x07);
  Compose();
  int barRows = 0;
  for (int r = 0; r < 16; ++r) {
    const bool bar = GlyphBit(0xC4, r, 7);
    barRows += bar;
    EXPECT_EQ(CellPixel(0, 0, r, 8), bar ? kLightGrey : kBlack) << "row " << r;
    EXPECT_EQ(CellPixel(0, 1, r, 8), kBlack) << "row " << r;
    EXPECT_EQ(CellPixel(0, 2, r, 8), kBlack) << "row " << r;
  }
  // Guards against an empty check: if the glyph had no row with its last dot set, the loop above
  // would expect black everywhere and prove nothing about the repeat.
  EXPECT_GT(barRows, 0);
  OutAttribute(0x10, 0x08);  // line graphics off
  Compose();
  for (int r = 0; r < 16; ++r) EXPECT_EQ(CellPixel(0, 0, r, 8), kBlack) << "row " << r;
}

TEST_F(TextMode, Bit7BlinksTheForegroundSixteenFramesOnSixteenOff) {
  PutChar(0, 0, 0xDB, 0x8F);  // full block, blinking white on black
  PutChar(0, 1, ' ', 0xC0);   // background red: three bits while blink is on
  struct Phase {
    int64_t frame;
    uint32_t block;
  };
  // Frames 15, 16, 31 and 32 sit on both sides of the phase changes, so a phase that is one frame
  // off fails.
  for (const Phase& p : {Phase{0, kWhite}, Phase{15, kWhite}, Phase{16, kBlack}, Phase{31, kBlack},
                         Phase{32, kWhite}}) {
    Compose(InFrame(p.frame));
    EXPECT_EQ(CellPixel(0, 0, 5, 3), p.block) << "frame " << p.frame;
    EXPECT_EQ(CellPixel(0, 1, 5, 3), kRed) << "frame " << p.frame;
  }
  // Both cells are looked at in frame 16, the hidden phase from before. The block must be white
  // again, and C0h now means background 12 instead of 4.
  OutAttribute(0x10, 0x04);  // blink off: bit 7 is background intensity
  Compose(InFrame(16));
  EXPECT_EQ(CellPixel(0, 0, 5, 3), kWhite);
  EXPECT_EQ(CellPixel(0, 1, 5, 3), kLightRed);
}

TEST_F(TextMode, CursorBlinksEightFramesOnEightOff) {
  OutIndexed(0x3D4, 0x0A, 0x0D);  // scan lines 13-14
  OutIndexed(0x3D4, 0x0E, 0x00);
  // The location counts cells, not bytes: 1 x 80 + 1 = 81.
  OutIndexed(0x3D4, 0x0F, 81);  // row 1, column 1
  struct Phase {
    int64_t frame;
    bool on;
  };
  for (const Phase& p : {Phase{0, true}, Phase{7, true}, Phase{8, false}, Phase{16, true}}) {
    Compose(InFrame(p.frame));
    for (int r = 0; r < 16; ++r) {
      const bool cursorLine = p.on && (r == 13 || r == 14);
      for (int d = 0; d < 8; ++d) {
        ASSERT_EQ(CellPixel(1, 1, r, d), cursorLine ? kLightGrey : kBlack)
            << "frame " << p.frame << " row " << r << " dot " << d;
      }
    }
    // The neighbours on a cursor line stay black, so the cursor is confined to its own cell.
    EXPECT_EQ(CellPixel(1, 0, 13, 4), kBlack);
    EXPECT_EQ(CellPixel(1, 2, 13, 4), kBlack);
  }
  OutIndexed(0x3D4, 0x0A, 0x2D);  // bit 5: cursor off
  Compose(InFrame(0));
  EXPECT_EQ(CellPixel(1, 1, 13, 4), kBlack);
}

// ---------------------------------------------------------------------------
// Change tracking

TEST_F(Mode13h, SerialGrowsOnlyWhenThePictureChanges) {
  Compose();
  const uint64_t first = vga.LastFrame().serial;
  Compose(InFrame(100));
  EXPECT_EQ(vga.LastFrame().serial, first);
  // Three changes without visible effect go into one composition: a repeated value, memory outside
  // the picture and an unused DAC entry.
  PutPixel(3, 3, 0);           // the value already there
  vga.WriteMemory(0xFFF0, 9);  // beyond the 64,000 bytes shown
  Out(0x3C8, 200);             // an entry no pixel uses
  for (uint8_t v : {9, 9, 9}) Out(0x3C9, v);
  Compose();
  EXPECT_EQ(vga.LastFrame().serial, first);
  PutPixel(3, 3, 7);
  Compose();
  EXPECT_EQ(vga.LastFrame().serial, first + 1);
  Out(0x3C6, 0x00);  // PEL mask: every pixel shows entry 0
  Compose();
  EXPECT_EQ(vga.LastFrame().serial, first + 2);
  EXPECT_EQ(Pixel(3, 6), kBlack);
}

TEST_F(TextMode, BlinkPhasesChangeTheSerialOnlyWhenSomethingBlinks) {
  Compose(InFrame(0));
  const uint64_t first = vga.LastFrame().serial;
  for (int64_t frame = 0; frame <= 64; ++frame) Compose(InFrame(frame));
  EXPECT_EQ(vga.LastFrame().serial, first);  // no cursor, nothing blinking
  PutChar(10, 10, 'X', 0x87);
  Compose(InFrame(0));
  // Taken after the new character has been composed at frame 0, so the serial step for its
  // appearance is not counted with the blink phases.
  const uint64_t withBlink = vga.LastFrame().serial;
  for (int64_t frame = 0; frame <= 64; ++frame) Compose(InFrame(frame));
  EXPECT_EQ(vga.LastFrame().serial, withBlink + 4);  // frames 16, 32, 48, 64
}

}  // namespace

namespace {

// Text lines are composed again only when something they show changed;
// whatever the path, the picture must equal a composition from scratch.
TEST(VgaTextReuse, KeptLinesMatchAFreshComposition) {
  testing_support::TestMachine tm;
  auto& m = tm.machine();
  auto& con = m.console();
  con.ClrScr();
  con.Write("first line");
  con.GotoXY(1, 12);
  con.Write("middle");
  // This first composition gives the later one lines to keep; without it nothing could be reused.
  m.vga().ComposeFrame(m.NowNs());
  const uint64_t serial = m.vga().LastFrame().serial;

  con.GotoXY(1, 12);
  con.Write("MIDDLE");
  m.vga().ComposeFrame(m.NowNs());
  const pc::FrameBuffer& f = m.vga().LastFrame();
  EXPECT_EQ(f.serial, serial + 1);
  // The cursor moved too (row 1 to row 12): only rows 12's band changed.
  EXPECT_GE(f.changedFirstRow, 11 * 16);
  EXPECT_LE(f.changedLastRow, 12 * 16);

  // A new adapter has no earlier frame to reuse. The mode set comes first because it clears the
  // text; it also loads the font, so copying planes 0 and 1, characters and attributes, is enough.
  pc::Vga fresh;
  pc::ProgramVideoMode(fresh, 3);
  for (int p = 0; p < 2; ++p) {
    auto src = std::as_const(m.vga()).Plane(p);
    auto dst = fresh.Plane(p);
    std::copy(src.begin(), src.end(), dst.begin());
  }
  // The cursor location has to match as well, or the cursor would be drawn in a different cell.
  for (uint8_t i : {0x0E, 0x0F}) {
    fresh.WritePort(0x3D4, i, 0);
    fresh.WritePort(0x3D5, m.vga().Crtc(i), 0);
  }
  fresh.ComposeFrame(m.NowNs());
  EXPECT_EQ(fresh.LastFrame().pixels, f.pixels);
}

TEST(VgaTextReuse, ScreenOffAndOnAgainShowsTheTextAgain) {
  testing_support::TestMachine tm;
  auto& m = tm.machine();
  m.console().Write("visible");
  m.vga().ComposeFrame(m.NowNs());
  const auto before = m.vga().LastFrame().pixels;
  const uint8_t clocking = m.vga().Sequencer(1);
  m.Out(0x3C4, 1);
  m.Out(0x3C5, clocking | 0x20);
  // Composing while bit 5 of the clocking register blanks the screen is the point of the test: the
  // text lines must not be taken as still present in the picture afterwards.
  m.vga().ComposeFrame(m.NowNs());
  // The sequencer index is still 1, so the data port alone restores the register.
  m.Out(0x3C5, clocking);
  m.vga().ComposeFrame(m.NowNs());
  EXPECT_EQ(m.vga().LastFrame().pixels, before);
}

}  // namespace
