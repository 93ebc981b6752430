// The BIOS mode set: memory contents, the font and the DAC palettes the two
// modes leave behind (palette values as a VGA BIOS loads them).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "pc/bios/rom_fonts.hpp"
#include "pc/bios/video_modes.hpp"
#include "pc/vga/vga.hpp"

namespace {

using Rgb = std::array<uint8_t, 3>;

// The guns are the DAC's own 6-bit values, 00h-3Fh, not widened to 8 bits.
struct DacCase {
  uint8_t index;
  Rgb rgb;
};

TEST(VideoModes, Mode03hClearsTheScreenToGreyOnBlackSpacesWithTheFontInPlane2) {
  pc::Vga vga;
  ASSERT_TRUE(pc::ProgramVideoMode(vga, 0x03));
  EXPECT_TRUE(vga.TextModeActive());
  // The screen has 80 x 25 = 2000 cells, so 1999 is the last one.
  for (uint32_t cell : {0u, 1u, 1000u, 1999u}) {
    EXPECT_EQ(vga.ReadMemory(0x18000 + 2 * cell), 0x20);
    EXPECT_EQ(vga.ReadMemory(0x18000 + 2 * cell + 1), 0x07);
  }
  // A character takes 32 bytes in plane 2 but has 16 in the ROM font, so the second half must be
  // zero. Code 41h starts at 41h x 32 = 820h.
  for (int code : {0x00, 0x41, 0xC4, 0xFF}) {
    for (int row = 0; row < 32; ++row) {
      const uint8_t expected =
          row < 16 ? pc::kRomFont8x16[static_cast<size_t>(code * 16 + row)] : 0;
      ASSERT_EQ(vga.Plane(2)[static_cast<size_t>(code * 32 + row)], expected)
          << "code " << code << " row " << row;
    }
  }
  // A visible cursor would light some dots and break the all-black check below.
  vga.WritePort(0x3D4, 0x0A, 0);
  vga.WritePort(0x3D5, 0x20, 0);  // cursor off
  vga.ComposeFrame(0);
  for (uint32_t p : vga.LastFrame().pixels) ASSERT_EQ(p, 0u);
}

TEST(VideoModes, Mode03hLoadsThe64ColourTextPalette) {
  pc::Vga vga;
  pc::ProgramVideoMode(vga, 0x03);
  // In the first 64 entries, bits 0-2 add 2Ah to blue, green and red, and bits 3-5 add 15h in the
  // same order. Entry 20 = 010100b is red 2Ah and green 15h; entry 44 = 101100b is red 3Fh and
  // blue 15h.
  constexpr DacCase kCases[] = {
      {1, {0x00, 0x00, 0x2A}},  {6, {0x2A, 0x2A, 0x00}},  {8, {0x00, 0x00, 0x15}},
      {20, {0x2A, 0x15, 0x00}}, {44, {0x3F, 0x00, 0x15}}, {56, {0x15, 0x15, 0x15}},
      {63, {0x3F, 0x3F, 0x3F}}, {64, {0x00, 0x00, 0x00}}, {255, {0x00, 0x00, 0x00}},
  };
  for (const DacCase& c : kCases)
    EXPECT_EQ(vga.DacEntry(c.index), c.rgb) << "entry " << int{c.index};
  // Attribute palette 6 picks entry 14h: brown.
  EXPECT_EQ(vga.AttributeController(0x06), 0x14);
}

TEST(VideoModes, Mode13hLoadsTheDefault256ColourPaletteAndClearsMemory) {
  pc::Vga vga;
  // The text mode comes first so that there are characters, attributes and a font for the next
  // mode set to clear.
  pc::ProgramVideoMode(vga, 0x03);
  ASSERT_TRUE(pc::ProgramVideoMode(vga, 0x13));
  EXPECT_FALSE(vga.TextModeActive());
  constexpr DacCase kCases[] = {
      {1, {0x00, 0x00, 0x2A}},   {6, {0x2A, 0x15, 0x00}},   {8, {0x15, 0x15, 0x15}},
      {15, {0x3F, 0x3F, 0x3F}},  {16, {0x00, 0x00, 0x00}},  {20, {0x0E, 0x0E, 0x0E}},
      {31, {0x3F, 0x3F, 0x3F}},  {32, {0x00, 0x00, 0x3F}},  {44, {0x3F, 0x3F, 0x00}},
      {55, {0x00, 0x10, 0x3F}},  {56, {0x1F, 0x1F, 0x3F}},  {80, {0x2D, 0x2D, 0x3F}},
      {103, {0x2D, 0x31, 0x3F}}, {104, {0x00, 0x00, 0x1C}}, {130, {0x15, 0x0E, 0x1C}},
      {175, {0x14, 0x16, 0x1C}}, {176, {0x00, 0x00, 0x10}}, {200, {0x08, 0x08, 0x10}},
      {247, {0x0B, 0x0C, 0x10}}, {248, {0x00, 0x00, 0x00}}, {255, {0x00, 0x00, 0x00}},
  };
  for (const DacCase& c : kCases)
    EXPECT_EQ(vga.DacEntry(c.index), c.rgb) << "entry " << int{c.index};
  // Going through plane 2 as well shows that the font is gone.
  for (int p = 0; p < 4; ++p) {
    for (uint8_t b : vga.Plane(p)) ASSERT_EQ(b, 0) << "plane " << p;
  }
}

TEST(VideoModes, OtherModesLeaveTheAdapterAlone) {
  pc::Vga vga;
  pc::ProgramVideoMode(vga, 0x13);
  EXPECT_FALSE(pc::ProgramVideoMode(vga, 0x12));
  // Both values are the ones mode 13h set, so the refused call left them in place.
  EXPECT_EQ(vga.MiscOutput(), 0x63);
  EXPECT_EQ(vga.Crtc(0x09), 0x41);
}

}  // namespace
