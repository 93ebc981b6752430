/*
 * Puts the emulated VGA into one of two modes by replaying a constant register table through its
 * ports, then loading a palette and filling the four memory planes. Each table is a struct of
 * named fields, which the InIndexOrder overloads flatten into arrays whose positions are the
 * hardware register indexes. The palettes are computed at compile time from a few small colour
 * tables. ProgramVideoMode picks the table, palette and memory fill that belong together; the port
 * order inside LoadRegisters and LoadDac matters, because the adapter keeps index and flip-flop
 * state between writes.
 */
#include "pc/bios/video_modes.hpp"

#include <algorithm>
#include <array>

#include "pc/bios/rom_fonts.hpp"

namespace pc {
namespace {

// ---------------------------------------------------------------------------
// Register sets, one field per register in index order.

struct SequencerValues {
  // Indexes 0 to 4. The memory mode tells the two layouts apart: 02h leaves odd/even addressing on
  // for text, 0Eh adds the chain-4 bit, so that the low two address bits choose the plane.
  uint8_t reset, clockingMode, mapMask, characterMapSelect, memoryMode;
};

// Indexes 00h to 18h. Vertical values are wider than 8 bits and keep their upper bits in overflow
// and maximumScanLine, so these fields must change together. With overflow 1Fh, verticalDisplayEnd
// 8Fh means 18Fh = 399, the last of 400 lines, and verticalTotal BFh means 1BFh = 447, which the
// hardware counts as 449 lines. The low five bits of maximumScanLine are the row height less one:
// 4Fh gives 16 lines, 41h gives 2.
struct CrtcValues {
  uint8_t horizontalTotal, horizontalDisplayEnd, startHorizontalBlanking, endHorizontalBlanking,
      startHorizontalRetrace, endHorizontalRetrace, verticalTotal, overflow, presetRowScan,
      maximumScanLine, cursorStart, cursorEnd, startAddressHigh, startAddressLow,
      cursorLocationHigh, cursorLocationLow, verticalRetraceStart, verticalRetraceEnd,
      verticalDisplayEnd, offset, underlineLocation, startVerticalBlanking, endVerticalBlanking,
      modeControl, lineCompare;
};

// Indexes 0 to 8. The miscellaneous register also places the memory window: 0Eh maps B8000h for
// text, 05h maps A0000h and selects graphics.
struct GraphicsValues {
  uint8_t setReset, enableSetReset, colorCompare, dataRotate, readMapSelect, graphicsMode,
      miscellaneous, colorDontCare, bitMask;
};

// The palette fills indexes 00h to 0Fh and the other fields 10h to 14h. A panning value of 08h is
// the unshifted position for 9-dot characters; 8-dot modes use 00h.
struct AttributeValues {
  std::array<uint8_t, 16> palette;
  uint8_t modeControl, overscanColor, colorPlaneEnable, horizontalPelPanning, colorSelect;
};

// Everything LoadRegisters needs for one mode. Bits 2 and 3 of miscOutput select the dot clock,
// the only difference between 67h (28.322 MHz) and 63h (25.175 MHz); bit 0, set in both, puts the
// CRTC at 3D4h, the address used for loading.
struct ModeRegisters {
  uint8_t miscOutput;
  SequencerValues sequencer;
  CrtcValues crtc;
  GraphicsValues graphics;
  AttributeValues attribute;
};

// 80x25 text: 720x400 from 9-dot characters 16 lines tall, 28.322 MHz,
// text memory at B8000h in odd/even planes 0 and 1, the font in plane 2.
constexpr ModeRegisters kText80x25 = {
    .miscOutput = 0x67,
    .sequencer = {.reset = 0x03,
                  .clockingMode = 0x00,
                  .mapMask = 0x03,
                  .characterMapSelect = 0x00,
                  .memoryMode = 0x02},
    .crtc = {.horizontalTotal = 0x5F,
             .horizontalDisplayEnd = 0x4F,
             .startHorizontalBlanking = 0x50,
             .endHorizontalBlanking = 0x82,
             .startHorizontalRetrace = 0x55,
             .endHorizontalRetrace = 0x81,
             .verticalTotal = 0xBF,
             .overflow = 0x1F,
             .presetRowScan = 0x00,
             .maximumScanLine = 0x4F,
             .cursorStart = 0x0D,
             .cursorEnd = 0x0E,
             .startAddressHigh = 0x00,
             .startAddressLow = 0x00,
             .cursorLocationHigh = 0x00,
             .cursorLocationLow = 0x00,
             .verticalRetraceStart = 0x9C,
             .verticalRetraceEnd = 0x8E,
             .verticalDisplayEnd = 0x8F,
             .offset = 0x28,
             .underlineLocation = 0x1F,
             .startVerticalBlanking = 0x96,
             .endVerticalBlanking = 0xB9,
             .modeControl = 0xA3,
             .lineCompare = 0xFF},
    .graphics = {.setReset = 0x00,
                 .enableSetReset = 0x00,
                 .colorCompare = 0x00,
                 .dataRotate = 0x00,
                 .readMapSelect = 0x00,
                 .graphicsMode = 0x10,
                 .miscellaneous = 0x0E,
                 .colorDontCare = 0x00,
                 .bitMask = 0xFF},
    .attribute = {.palette = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A,
                              0x3B, 0x3C, 0x3D, 0x3E, 0x3F},
                  .modeControl = 0x0C,
                  .overscanColor = 0x00,
                  .colorPlaneEnable = 0x0F,
                  .horizontalPelPanning = 0x08,
                  .colorSelect = 0x00},
};

// 320x200 with 256 colours: chain-4, doubleword addressing, each pixel row
// shown on two scan lines of a 400-line frame, 25.175 MHz.
constexpr ModeRegisters kGraphics320x200x256 = {
    .miscOutput = 0x63,
    .sequencer = {.reset = 0x03,
                  .clockingMode = 0x01,
                  .mapMask = 0x0F,
                  .characterMapSelect = 0x00,
                  .memoryMode = 0x0E},
    .crtc = {.horizontalTotal = 0x5F,
             .horizontalDisplayEnd = 0x4F,
             .startHorizontalBlanking = 0x50,
             .endHorizontalBlanking = 0x82,
             .startHorizontalRetrace = 0x54,
             .endHorizontalRetrace = 0x80,
             .verticalTotal = 0xBF,
             .overflow = 0x1F,
             .presetRowScan = 0x00,
             .maximumScanLine = 0x41,
             .cursorStart = 0x00,
             .cursorEnd = 0x00,
             .startAddressHigh = 0x00,
             .startAddressLow = 0x00,
             .cursorLocationHigh = 0x00,
             .cursorLocationLow = 0x00,
             .verticalRetraceStart = 0x9C,
             .verticalRetraceEnd = 0x8E,
             .verticalDisplayEnd = 0x8F,
             .offset = 0x28,
             .underlineLocation = 0x40,
             .startVerticalBlanking = 0x96,
             .endVerticalBlanking = 0xB9,
             .modeControl = 0xA3,
             .lineCompare = 0xFF},
    .graphics = {.setReset = 0x00,
                 .enableSetReset = 0x00,
                 .colorCompare = 0x00,
                 .dataRotate = 0x00,
                 .readMapSelect = 0x00,
                 .graphicsMode = 0x40,
                 .miscellaneous = 0x05,
                 .colorDontCare = 0x0F,
                 .bitMask = 0xFF},
    .attribute = {.palette = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
                              0x0B, 0x0C, 0x0D, 0x0E, 0x0F},
                  .modeControl = 0x41,
                  .overscanColor = 0x00,
                  .colorPlaneEnable = 0x0F,
                  .horizontalPelPanning = 0x00,
                  .colorSelect = 0x00},
};

// The position in the returned array is the register index LoadRegisters writes, so the order here
// is part of the hardware interface. Swapping two entries still compiles but sends both values to
// the wrong registers. The same holds for the overloads below.
std::array<uint8_t, 5> InIndexOrder(const SequencerValues& s) {
  return {s.reset, s.clockingMode, s.mapMask, s.characterMapSelect, s.memoryMode};
}

std::array<uint8_t, 25> InIndexOrder(const CrtcValues& c) {
  return {c.horizontalTotal,
          c.horizontalDisplayEnd,
          c.startHorizontalBlanking,
          c.endHorizontalBlanking,
          c.startHorizontalRetrace,
          c.endHorizontalRetrace,
          c.verticalTotal,
          c.overflow,
          c.presetRowScan,
          c.maximumScanLine,
          c.cursorStart,
          c.cursorEnd,
          c.startAddressHigh,
          c.startAddressLow,
          c.cursorLocationHigh,
          c.cursorLocationLow,
          c.verticalRetraceStart,
          c.verticalRetraceEnd,
          c.verticalDisplayEnd,
          c.offset,
          c.underlineLocation,
          c.startVerticalBlanking,
          c.endVerticalBlanking,
          c.modeControl,
          c.lineCompare};
}

std::array<uint8_t, 9> InIndexOrder(const GraphicsValues& g) {
  return {g.setReset,     g.enableSetReset, g.colorCompare,  g.dataRotate, g.readMapSelect,
          g.graphicsMode, g.miscellaneous,  g.colorDontCare, g.bitMask};
}

// The 16 palette entries are copied as a block, so the remaining registers start at index 16
// (10h).
std::array<uint8_t, 21> InIndexOrder(const AttributeValues& a) {
  std::array<uint8_t, 21> out{};
  std::copy(a.palette.begin(), a.palette.end(), out.begin());
  out[16] = a.modeControl;
  out[17] = a.overscanColor;
  out[18] = a.colorPlaneEnable;
  out[19] = a.horizontalPelPanning;
  out[20] = a.colorSelect;
  return out;
}

// ---------------------------------------------------------------------------
// DAC palettes.

struct Rgb6 {
  // DAC components are 6 bits wide, 0 to 63, not 0 to 255.
  uint8_t red, green, blue;
};
using DacPalette = std::array<Rgb6, 256>;

// The text modes' 64 colours: each gun takes 2/3 of full scale from its
// primary bit (red 2, green 1, blue 0) and 1/3 from its secondary bit (5, 4, 3).
constexpr uint8_t kPrimaryLevel = 0x2A;
// The two levels add up to 3Fh, so a gun with both bits set reaches exactly full scale and cannot
// overflow 6 bits.
constexpr uint8_t kSecondaryLevel = 0x15;

// Expects i in 0 to 63. For 14h, bits 4 and 2 are set: red gets its primary 42, green its
// secondary 21 and blue 0, which is brown. For 38h only the secondary bits are set, giving dark
// grey at 21 for each gun.
constexpr Rgb6 TextColor(int i) {
  const auto gun = [i](int primaryBit, int secondaryBit) {
    return static_cast<uint8_t>(((i >> primaryBit) & 1) * kPrimaryLevel +
                                ((i >> secondaryBit) & 1) * kSecondaryLevel);
  };
  return {gun(2, 5), gun(1, 4), gun(0, 3)};
}

// Only 64 colours can be formed from six bits; entries 64 to 255 stay black.
constexpr DacPalette MakeTextPalette() {
  DacPalette p{};
  for (int i = 0; i < 64; ++i) p[i] = TextColor(i);
  return p;
}

// The 16 CGA colours as the text palette's attribute entries give them.
constexpr std::array<uint8_t, 16> kCgaColorEntries = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};
constexpr std::array<uint8_t, 16> kGreyRamp = {0x00, 0x05, 0x08, 0x0B, 0x0E, 0x11, 0x14, 0x18,
                                               0x1C, 0x20, 0x24, 0x28, 0x2D, 0x32, 0x38, 0x3F};

// A hue circle of 24 steps, blue - magenta - red - yellow - green - cyan,
// built from five levels of one intensity and saturation: the step index of
// each gun into those levels (0 lowest, 4 highest).
constexpr int kHueSteps = 24;
// The three tables are one curve shifted by 8 steps, a third of the circle. Step 0 is blue (0, 0,
// 4), step 4 magenta (4, 0, 4), step 8 red (4, 0, 0) and step 12 yellow (4, 4, 0). Values index a
// HueLevels array, so they must stay within 0 to 4.
constexpr std::array<uint8_t, kHueSteps> kRedStep = {0, 1, 2, 3, 4, 4, 4, 4, 4, 4, 4, 4,
                                                     4, 3, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr std::array<uint8_t, kHueSteps> kGreenStep = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3,
                                                       4, 4, 4, 4, 4, 4, 4, 4, 4, 3, 2, 1};
constexpr std::array<uint8_t, kHueSteps> kBlueStep = {4, 4, 4, 4, 4, 3, 2, 1, 0, 0, 0, 0,
                                                      0, 0, 0, 0, 0, 1, 2, 3, 4, 4, 4, 4};

using HueLevels = std::array<uint8_t, 5>;
// High, medium and low intensity, each at high, medium and low saturation.
constexpr std::array<HueLevels, 9> kHueLevels = {{
    {0x00, 0x10, 0x1F, 0x2F, 0x3F},
    {0x1F, 0x27, 0x2F, 0x37, 0x3F},
    {0x2D, 0x31, 0x36, 0x3A, 0x3F},
    {0x00, 0x07, 0x0E, 0x15, 0x1C},
    {0x0E, 0x11, 0x15, 0x18, 0x1C},
    {0x14, 0x16, 0x18, 0x1A, 0x1C},
    {0x00, 0x04, 0x08, 0x0C, 0x10},
    {0x08, 0x0A, 0x0C, 0x0E, 0x10},
    {0x0B, 0x0C, 0x0D, 0x0F, 0x10},
}};

// Fills the palette in sequence through n: 16 CGA colours, 16 greys, then 9 level sets of 24 hues,
// which makes 16 + 16 + 216 = 248 entries. Entry 40, for example, is hue step 8 of the first level
// set: (3Fh, 0, 0), pure red.
constexpr DacPalette MakeDefault256Palette() {
  DacPalette p{};
  int n = 0;
  for (uint8_t entry : kCgaColorEntries) p[n++] = TextColor(entry);
  for (uint8_t grey : kGreyRamp) p[n++] = {grey, grey, grey};
  // The order of kHueLevels decides the final colour numbers, since each set takes the next 24
  // entries: the first starts at 32, the second at 56.
  for (const HueLevels& levels : kHueLevels) {
    for (int h = 0; h < kHueSteps; ++h) {
      p[n++] = {levels[kRedStep[h]], levels[kGreenStep[h]], levels[kBlueStep[h]]};
    }
  }
  return p;  // entries 248-255 stay black
}

constexpr DacPalette kTextPalette = MakeTextPalette();
constexpr DacPalette kDefault256Palette = MakeDefault256Palette();

// ---------------------------------------------------------------------------
// Loading.

constexpr uint16_t kSequencerIndex = 0x3C4;
constexpr uint16_t kSequencerData = 0x3C5;
constexpr uint16_t kMiscOutput = 0x3C2;
constexpr uint16_t kCrtcIndex = 0x3D4;
constexpr uint16_t kCrtcData = 0x3D5;
constexpr uint16_t kGraphicsIndex = 0x3CE;
constexpr uint16_t kGraphicsData = 0x3CF;
constexpr uint16_t kAttributeIndexData = 0x3C0;
constexpr uint16_t kInputStatus1 = 0x3DA;
constexpr uint16_t kPelMask = 0x3C6;
constexpr uint16_t kDacWriteIndex = 0x3C8;
constexpr uint16_t kDacData = 0x3C9;

constexpr uint8_t kSequencerReset = 0x00;
constexpr uint8_t kSequencerSynchronousReset = 0x01;
constexpr uint8_t kCrtcVerticalRetraceEnd = 0x11;
constexpr uint8_t kCrtcProtectBit = 0x80;
constexpr uint8_t kAttributePaletteSource = 0x20;

// Replays one table through the ports. Sequencer, CRTC and graphics registers each have an index
// port and a data port, so every value takes two writes; the attribute controller shares one port
// for both and is handled separately.
void LoadRegisters(Vga& vga, const ModeRegisters& m) {
  const auto out = [&vga](uint16_t port, uint8_t value) { vga.WritePort(port, value, 0); };

  // Sequencer and clock under synchronous reset.
  out(kSequencerIndex, kSequencerReset);
  out(kSequencerData, kSequencerSynchronousReset);
  const std::array<uint8_t, 5> seq = InIndexOrder(m.sequencer);
  // Starts at 1 because register 0 is the reset itself. Writing its table value here would end the
  // reset before the clock has been changed.
  for (uint8_t i = 1; i < seq.size(); ++i) {
    out(kSequencerIndex, i);
    out(kSequencerData, seq[i]);
  }
  // The clock select changes while the sequencer is still held in reset; the table's 03h then lets
  // it run again.
  out(kMiscOutput, m.miscOutput);
  out(kSequencerIndex, kSequencerReset);
  out(kSequencerData, seq[0]);

  // CRTC: lift the protection first; 11h in the table sets it again.
  out(kCrtcIndex, kCrtcVerticalRetraceEnd);
  // Bit 7 of register 11h write-protects CRTC registers 0 to 7. Both tables hold 8Eh there, so 0Eh
  // is written first. The loop reaches index 11h only after 0 to 7 are loaded, and so restores the
  // protection at the right time.
  out(kCrtcData, static_cast<uint8_t>(m.crtc.verticalRetraceEnd & ~kCrtcProtectBit));
  const std::array<uint8_t, 25> crtc = InIndexOrder(m.crtc);
  for (uint8_t i = 0; i < crtc.size(); ++i) {
    out(kCrtcIndex, i);
    out(kCrtcData, crtc[i]);
  }

  const std::array<uint8_t, 9> graphics = InIndexOrder(m.graphics);
  for (uint8_t i = 0; i < graphics.size(); ++i) {
    out(kGraphicsIndex, i);
    out(kGraphicsData, graphics[i]);
  }

  // Attribute controller: reset the flip-flop, load with the palette owned
  // by the CPU, then hand the palette back to the display.
  vga.ReadPort(kInputStatus1, 0);
  const std::array<uint8_t, 21> attribute = InIndexOrder(m.attribute);
  // Writes to 3C0h alternate between index and data, which is why the status read above is needed
  // although its result is dropped: it makes the next write an index. These indexes have bit 5
  // clear, which keeps the palette open to the CPU.
  for (uint8_t i = 0; i < attribute.size(); ++i) {
    out(kAttributeIndexData, i);
    out(kAttributeIndexData, attribute[i]);
  }
  // After 21 complete pairs the port expects an index again, so this single write is taken as one.
  // Its bit 5 turns the display back on; without it the screen would show only the overscan
  // colour.
  out(kAttributeIndexData, kAttributePaletteSource);
}

// The mask of FFh lets all eight bits of a pixel select a colour. The write index is set once, as
// the DAC moves to the next entry after every third data write; a missing or extra byte would
// shift all later colours.
void LoadDac(Vga& vga, const DacPalette& palette) {
  vga.WritePort(kPelMask, 0xFF, 0);
  vga.WritePort(kDacWriteIndex, 0, 0);
  for (const Rgb6& c : palette) {
    vga.WritePort(kDacData, c.red, 0);
    vga.WritePort(kDacData, c.green, 0);
    vga.WritePort(kDacData, c.blue, 0);
  }
}

// VGA character maps reserve 32 bytes for each glyph whatever its height, so a 16-line font leaves
// the second half of each slot unused.
constexpr int kGlyphStrideBytes = 32;
constexpr int kFontHeight = 16;
constexpr uint8_t kBlankCharacter = 0x20;
constexpr uint8_t kLightGreyOnBlack = 0x07;

// Fills the planes directly instead of going through the CPU window, so the map mask and odd/even
// settings play no part. Characters lie in plane 0 and attributes in plane 1; whole planes are
// filled, so every text page starts blank.
void LoadTextMemory(Vga& vga) {
  // Every character cell 0720h: a space, light grey on black.
  std::ranges::fill(vga.Plane(0), kBlankCharacter);
  std::ranges::fill(vga.Plane(1), kLightGreyOnBlack);
  std::ranges::fill(vga.Plane(3), uint8_t{0});
  // The 8x16 font in character map 0, 32 bytes a glyph.
  const std::span<uint8_t, 65536> font = vga.Plane(2);
  std::ranges::fill(font, uint8_t{0});
  // Repacks the ROM's 16-byte glyphs into 32-byte slots. Glyph 65 moves from ROM offset 1040 to
  // plane offset 2080, and the 256 slots end at 8192, the size of one character map.
  for (int glyph = 0; glyph < 256; ++glyph) {
    std::copy_n(kRomFont8x16.begin() + glyph * kFontHeight, kFontHeight,
                font.begin() + glyph * kGlyphStrideBytes);
  }
}

// Colour 0 everywhere, which is black in the default palette. All four planes need clearing
// because chain-4 spreads neighbouring pixels across them.
void ClearGraphicsMemory(Vga& vga) {
  for (int p = 0; p < 4; ++p) std::ranges::fill(vga.Plane(p), uint8_t{0});
}

}  // namespace

// Each case pairs a register table with its own palette and memory contents. The text palette must
// go with kText80x25, whose attribute entries such as 14h and 38h point into its 64 colours; mode
// 13h instead uses identity entries 00h to 0Fh.
bool ProgramVideoMode(Vga& vga, uint8_t mode) {
  switch (mode) {
    case kVideoModeText80x25:
      LoadRegisters(vga, kText80x25);
      LoadDac(vga, kTextPalette);
      LoadTextMemory(vga);
      return true;
    case kVideoMode320x200x256:
      LoadRegisters(vga, kGraphics320x200x256);
      LoadDac(vga, kDefault256Palette);
      ClearGraphicsMemory(vga);
      return true;
    // Reached before any port or plane is written, so a refused mode leaves the current picture in
    // place.
    default:
      return false;
  }
}

}  // namespace pc
