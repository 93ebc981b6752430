// Display memory through the CPU window: write modes, read modes, latches,
// the sequencer's addressing and the memory map.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "pc/bios/video_modes.hpp"
#include "pc/vga/vga.hpp"

namespace {

using Planes = std::array<uint8_t, 4>;

constexpr uint16_t kSeqIndex = 0x3C4;
constexpr uint16_t kGcIndex = 0x3CE;

// The index goes first, because the data port one above it writes whichever register was selected
// last.
void OutIndexed(pc::Vga& vga, uint16_t indexPort, uint8_t index, uint8_t value) {
  vga.WritePort(indexPort, index, 0);
  vga.WritePort(static_cast<uint16_t>(indexPort + 1), value, 0);
}

// Reads the planes directly, past the read mode and the latches, so checking a result does not
// disturb what the next write would use.
Planes PlanesAt(const pc::Vga& vga, uint32_t offset) {
  return {vga.Plane(0)[offset], vga.Plane(1)[offset], vga.Plane(2)[offset], vga.Plane(3)[offset]};
}

bool IsZero(uint8_t b) { return b == 0; }

// Bypasses the map mask and write mode. It does not load the latches either, so a test that needs
// them must call ReadMemory afterwards.
void SetPlanes(pc::Vga& vga, uint32_t offset, Planes values) {
  for (int p = 0; p < 4; ++p) vga.Plane(p)[offset] = values[p];
}

// Planar, unchained, 64 KB at A0000h: every byte of the window is one byte
// of each plane.
class PlanarMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::ProgramVideoMode(vga, 0x13);
    // Mode 13h starts with chain-4 on. The value 06h clears that bit (08h) and keeps odd/even
    // addressing off, so the CPU offset is the plane offset.
    OutIndexed(vga, kSeqIndex, 0x04, 0x06);  // unchained
  }
  pc::Vga vga;
};

struct WriteCase {
  const char* name;
  uint8_t writeMode;
  // Bit p supplies plane p with a whole byte, 00h or FFh. In mode 0 this happens only where
  // enableSetReset has the same bit; in mode 3 it applies to all planes.
  uint8_t setReset;
  uint8_t enableSetReset;
  // Bits 0-2 rotate the CPU byte right; bits 3-4 combine the data with the latches: 00h replaces,
  // 08h is AND, 10h is OR and 18h is XOR.
  uint8_t rotateAndOp;  // GC 03h
  // A set bit takes the new data, a clear bit takes the latch. With mask 0Fh, data 55h over latch
  // AAh gives A5h.
  uint8_t bitMask;
  // Planes with a clear bit are not written at all and keep their contents.
  uint8_t mapMask;
  Planes before;  // memory contents, loaded into the latches by a read
  uint8_t value;
  Planes after;
};

// Mode 1 ignores the set/reset, XOR and bit mask settings of its case and stores the latches. Mode
// 2 spreads value bits 0-3 over the planes as 00h or FFh: value 05h under mask 81h gives plane 0
// 81h, and plane 1, latched as FFh, 7Eh. Mode 3 uses the rotated value to narrow the mask: F0h and
// 3Ch leave 30h, so planes 0 and 1 become 30h, while planes 2 and 3 lose those bits of FFh and
// become CFh.
constexpr WriteCase kWriteCases[] = {
    {"mode0_plain",
     0,
     0x0,
     0x0,
     0x00,
     0xFF,
     0xF,
     {0x11, 0x22, 0x33, 0x44},
     0x5A,
     {0x5A, 0x5A, 0x5A, 0x5A}},
    {"mode0_rotate_right_1",
     0,
     0x0,
     0x0,
     0x01,
     0xFF,
     0xF,
     {0, 0, 0, 0},
     0x81,
     {0xC0, 0xC0, 0xC0, 0xC0}},
    {"mode0_set_reset_planes_0_2",
     0,
     0x1,
     0x5,
     0x00,
     0xFF,
     0xF,
     {0x11, 0x22, 0x33, 0x44},
     0x5A,
     {0xFF, 0x5A, 0x00, 0x5A}},
    {"mode0_and",
     0,
     0x0,
     0x0,
     0x08,
     0xFF,
     0xF,
     {0xF0, 0x0F, 0xFF, 0x00},
     0x3C,
     {0x30, 0x0C, 0x3C, 0x00}},
    {"mode0_or",
     0,
     0x0,
     0x0,
     0x10,
     0xFF,
     0xF,
     {0xF0, 0x0F, 0xFF, 0x00},
     0x3C,
     {0xFC, 0x3F, 0xFF, 0x3C}},
    {"mode0_xor",
     0,
     0x0,
     0x0,
     0x18,
     0xFF,
     0xF,
     {0xF0, 0x0F, 0xFF, 0x00},
     0x3C,
     {0xCC, 0x33, 0xC3, 0x3C}},
    {"mode0_set_reset_xor",
     0,
     0xF,
     0xF,
     0x18,
     0xFF,
     0xF,
     {0xF0, 0x0F, 0xFF, 0x00},
     0x00,
     {0x0F, 0xF0, 0x00, 0xFF}},
    {"mode0_bit_mask_low_nibble",
     0,
     0x0,
     0x0,
     0x00,
     0x0F,
     0xF,
     {0xAA, 0xAA, 0xAA, 0xAA},
     0x55,
     {0xA5, 0xA5, 0xA5, 0xA5}},
    {"mode0_bit_mask_zero_stores_latches",
     0,
     0x0,
     0x0,
     0x00,
     0x00,
     0xF,
     {0x12, 0x34, 0x56, 0x78},
     0xFF,
     {0x12, 0x34, 0x56, 0x78}},
    {"mode0_map_mask_planes_0_2",
     0,
     0x0,
     0x0,
     0x00,
     0xFF,
     0x5,
     {0x11, 0x22, 0x33, 0x44},
     0x77,
     {0x77, 0x22, 0x77, 0x44}},
    {"mode1_stores_latches",
     1,
     0xF,
     0xF,
     0x18,
     0x0F,
     0xF,
     {0x12, 0x34, 0x56, 0x78},
     0xFF,
     {0x12, 0x34, 0x56, 0x78}},
    {"mode2_colour_bits_under_mask",
     2,
     0x0,
     0x0,
     0x00,
     0x81,
     0xF,
     {0x00, 0xFF, 0x00, 0xFF},
     0x05,
     {0x81, 0x7E, 0x81, 0x7E}},
    {"mode2_or",
     2,
     0x0,
     0x0,
     0x10,
     0xFF,
     0xF,
     {0x0F, 0x0F, 0x0F, 0x0F},
     0x03,
     {0xFF, 0xFF, 0x0F, 0x0F}},
    {"mode3_value_narrows_mask",
     3,
     0x3,
     0x0,
     0x00,
     0xF0,
     0xF,
     {0x00, 0x00, 0xFF, 0xFF},
     0x3C,
     {0x30, 0x30, 0xCF, 0xCF}},
    {"mode3_rotated_value",
     3,
     0xF,
     0x0,
     0x04,
     0xFF,
     0xF,
     {0, 0, 0, 0},
     0x0F,
     {0xF0, 0xF0, 0xF0, 0xF0}},
};

// PlanarMemory already derives from ::testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would add a second Test base.
class WriteModes : public PlanarMemory, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WriteModes, PlanesReceiveTheCombinedData) {
  const WriteCase& c = GetParam();
  constexpr uint32_t kOffset = 0x1234;
  // The same offset is used for the read and the write, so before serves both as the latch
  // contents and as what masked-off planes must still hold.
  SetPlanes(vga, kOffset, c.before);
  vga.ReadMemory(kOffset);  // loads the latches
  OutIndexed(vga, kGcIndex, 0x00, c.setReset);
  OutIndexed(vga, kGcIndex, 0x01, c.enableSetReset);
  OutIndexed(vga, kGcIndex, 0x03, c.rotateAndOp);
  // The other fields of this register become 0, among them read mode 1 (08h).
  OutIndexed(vga, kGcIndex, 0x05, c.writeMode);
  OutIndexed(vga, kGcIndex, 0x08, c.bitMask);
  OutIndexed(vga, kSeqIndex, 0x02, c.mapMask);
  vga.WriteMemory(kOffset, c.value);
  EXPECT_EQ(PlanesAt(vga, kOffset), c.after);
}

INSTANTIATE_TEST_SUITE_P(Vga, WriteModes, ::testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlanarMemory, BitMaskZeroCopiesFourPixelsFromTheLastRead) {
  SetPlanes(vga, 100, {0x01, 0x02, 0x03, 0x04});
  // With mask 0 every stored bit comes from the latches and the CPU byte EEh has no effect. Writes
  // do not reload the latches, so a single read serves both writes.
  OutIndexed(vga, kGcIndex, 0x08, 0x00);
  vga.ReadMemory(100);
  vga.WriteMemory(5000, 0xEE);
  vga.WriteMemory(5001, 0xEE);
  EXPECT_EQ(PlanesAt(vga, 5000), (Planes{0x01, 0x02, 0x03, 0x04}));
  EXPECT_EQ(PlanesAt(vga, 5001), (Planes{0x01, 0x02, 0x03, 0x04}));
}

TEST_F(PlanarMemory, ReadMapSelectChoosesThePlane) {
  SetPlanes(vga, 42, {0xA0, 0xA1, 0xA2, 0xA3});
  for (uint8_t plane = 0; plane < 4; ++plane) {
    // Read mode 0 returns the byte of one plane, chosen by GC 04h.
    OutIndexed(vga, kGcIndex, 0x04, plane);
    EXPECT_EQ(vga.ReadMemory(42), 0xA0 + plane);
  }
}

struct CompareCase {
  uint8_t colorCompare;
  // A set bit makes its plane count in the comparison and a clear bit leaves it out, so 0 lets
  // every pixel match.
  uint8_t dontCare;
  uint8_t expected;
};

TEST_F(PlanarMemory, ReadMode1ComparesEveryPixelWithTheColour) {
  // Pixels 7..0 of the byte, as plane bits 3210.
  SetPlanes(vga, 7, {0xF0, 0xCC, 0xAA, 0x00});
  // Bit 6 is set in F0h and CCh but clear in AAh and 00h, so that pixel has colour 3. Bit 7 is
  // also set in AAh and has colour 7; it matches 3 only once plane 2 is left out, which gives C0h.
  constexpr CompareCase kCases[] = {
      {0x3, 0xF, 0x40},  // planes 0 and 1 set, 2 and 3 clear: only bit 6
      {0x3, 0x3, 0xC0},  // planes 2 and 3 do not count
      {0x0, 0xF, 0x01},  // colour 0: only bit 0 has no plane set
      {0x9, 0x0, 0xFF},  // nothing counts: every pixel matches
  };
  // Bit 3 turns on read mode 1, where the result has a 1 for each matching pixel instead of plane
  // data.
  OutIndexed(vga, kGcIndex, 0x05, 0x08);
  for (const CompareCase& c : kCases) {
    OutIndexed(vga, kGcIndex, 0x02, c.colorCompare);
    OutIndexed(vga, kGcIndex, 0x07, c.dontCare);
    EXPECT_EQ(vga.ReadMemory(7), c.expected)
        << "compare " << int{c.colorCompare} << " don't care " << int{c.dontCare};
  }
}

TEST(VgaAddressing, Chain4SpreadsConsecutiveBytesOverThePlanes) {
  pc::Vga vga;
  pc::ProgramVideoMode(vga, 0x13);
  // The two low address bits choose the plane and are cleared in the plane offset: 1235h goes to
  // plane 1 at 1234h. That is why plane offset 1231h is still zero below.
  for (uint32_t a = 0x1230; a < 0x1238; ++a) vga.WriteMemory(a, static_cast<uint8_t>(a));
  EXPECT_EQ(PlanesAt(vga, 0x1230), (Planes{0x30, 0x31, 0x32, 0x33}));
  EXPECT_EQ(PlanesAt(vga, 0x1234), (Planes{0x34, 0x35, 0x36, 0x37}));
  EXPECT_EQ(PlanesAt(vga, 0x1231), (Planes{0, 0, 0, 0}));
  for (uint32_t a = 0x1230; a < 0x1238; ++a) EXPECT_EQ(vga.ReadMemory(a), static_cast<uint8_t>(a));

  // Unchained, the same address is one byte in every plane the map mask picks.
  OutIndexed(vga, kSeqIndex, 0x04, 0x06);
  OutIndexed(vga, kSeqIndex, 0x02, 0x02);
  // Offset 1235h was not touched by the chained writes, so the byte can only come from this one,
  // and mask 02h limits it to plane 1.
  vga.WriteMemory(0x1235, 0x99);
  EXPECT_EQ(PlanesAt(vga, 0x1235), (Planes{0, 0x99, 0, 0}));
}

TEST(VgaAddressing, TextMemoryIsOddEvenOverPlanes0And1) {
  pc::Vga vga;
  pc::ProgramVideoMode(vga, 0x03);
  // The text window's distance from A0000h, since memory offsets are counted from there.
  constexpr uint32_t kB8000 = 0x18000;
  // Row 3, column 7, at two bytes per cell: 494. Address bit 0 selects the plane and is dropped
  // from the plane offset, so the character at 494 and the attribute at 495 land at offset 494 of
  // planes 0 and 1.
  const uint32_t cell = 2 * (3 * 80 + 7);
  vga.WriteMemory(kB8000 + cell, 'A');
  vga.WriteMemory(kB8000 + cell + 1, 0x1E);
  EXPECT_EQ(vga.Plane(0)[cell], 'A');
  EXPECT_EQ(vga.Plane(1)[cell], 0x1E);
  EXPECT_EQ(vga.Plane(0)[cell + 1], 0x20);  // odd plane offsets are not reached
  EXPECT_EQ(vga.Plane(2)[cell], 0x00);      // map mask 03h keeps the font safe
  EXPECT_EQ(vga.ReadMemory(kB8000 + cell), 'A');
  EXPECT_EQ(vga.ReadMemory(kB8000 + cell + 1), 0x1E);
  // An untouched cell reads as a space with attribute 07h, the blank left by setting the mode.
  EXPECT_EQ(vga.ReadMemory(kB8000 + 2), 0x20);
  EXPECT_EQ(vga.ReadMemory(kB8000 + 3), 0x07);
}

struct WindowCase {
  uint8_t memoryMap;  // GC 06h bits 2-3
  uint32_t offset;    // from A0000h
  bool mapped;
  // Counted from the start of the selected window, not from A0000h, and wrapped at 64 KB: with map
  // 0, offset 1FFFFh reaches plane byte FFFFh. Unused when nothing is mapped.
  uint32_t planeOffset;
};

TEST(VgaAddressing, MemoryMapDecidesTheWindow) {
  // Map 0 covers 128 KB from A0000h, map 1 64 KB from A0000h, map 2 32 KB from B0000h and map 3 32
  // KB from B8000h. The cases take the first and last bytes of windows and their neighbours
  // outside.
  constexpr WindowCase kCases[] = {
      {0, 0x00000, true, 0x0000}, {0, 0x1FFFF, true, 0xFFFF}, {1, 0x0FFFF, true, 0xFFFF},
      {1, 0x10000, false, 0},     {2, 0x10000, true, 0x0000}, {2, 0x17FFF, true, 0x7FFF},
      {2, 0x18000, false, 0},     {2, 0x0FFFF, false, 0},     {3, 0x18000, true, 0x0000},
      {3, 0x1FFFF, true, 0x7FFF}, {3, 0x17FFF, false, 0},     {1, 0x20000, false, 0},
  };
  for (const WindowCase& c : kCases) {
    // Each case needs a fresh adapter: a byte left by an earlier case would break the check that
    // all planes are zero.
    pc::Vga vga;
    pc::ProgramVideoMode(vga, 0x13);
    OutIndexed(vga, kSeqIndex, 0x04, 0x06);
    // Bit 0 keeps graphics addressing on and the map goes into bits 2-3, so map 2 gives 09h.
    OutIndexed(vga, kGcIndex, 0x06, static_cast<uint8_t>(0x01 | c.memoryMap << 2));
    vga.WriteMemory(c.offset, 0x5A);
    SCOPED_TRACE(::testing::Message()
                 << "map " << int{c.memoryMap} << " offset " << std::hex << c.offset);
    if (c.mapped) {
      EXPECT_EQ(vga.Plane(0)[c.planeOffset], 0x5A);
      EXPECT_EQ(vga.ReadMemory(c.offset), 0x5A);
    } else {
      // An address outside the window reads as FFh. Since that alone would not reveal a stray
      // write, every byte of all four planes is checked as well.
      EXPECT_EQ(vga.ReadMemory(c.offset), 0xFF);
      for (int p = 0; p < 4; ++p)
        EXPECT_TRUE(std::ranges::all_of(vga.Plane(p), IsZero)) << "plane " << p;
    }
  }
}

}  // namespace
