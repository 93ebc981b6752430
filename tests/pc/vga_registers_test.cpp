// The adapter's ports: the DAC's index and colour cycle, the CRTC's
// protection and I/O address, the attribute controller's flip-flop.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "pc/bios/video_modes.hpp"
#include "pc/vga/vga.hpp"

namespace {

using Rgb = std::array<uint8_t, 3>;

class VgaPorts : public ::testing::Test {
 protected:
  void SetUp() override { pc::ProgramVideoMode(vga, 0x13); }
  void Out(uint16_t port, uint8_t value) { vga.WritePort(port, value, 0); }
  uint8_t In(uint16_t port) { return vga.ReadPort(port, 0); }
  void OutIndexed(uint16_t indexPort, uint8_t index, uint8_t value) {
    Out(indexPort, index);
    Out(static_cast<uint16_t>(indexPort + 1), value);
  }
  uint8_t InIndexed(uint16_t indexPort, uint8_t index) {
    Out(indexPort, index);
    return In(static_cast<uint16_t>(indexPort + 1));
  }
  pc::Vga vga;
};

TEST_F(VgaPorts, DacWritesCycleRedGreenBlueAndAdvance) {
  Out(0x3C8, 254);
  for (uint8_t v : {1, 2, 3, 4, 5, 6, 7, 8, 9}) Out(0x3C9, v);
  EXPECT_EQ(vga.DacEntry(254), (Rgb{1, 2, 3}));
  EXPECT_EQ(vga.DacEntry(255), (Rgb{4, 5, 6}));
  EXPECT_EQ(vga.DacEntry(0), (Rgb{7, 8, 9}));  // the index wraps from 255 to 0
  EXPECT_EQ(In(0x3C8), 1);
}

TEST_F(VgaPorts, DacKeepsTheLowSixBits) {
  Out(0x3C8, 10);
  Out(0x3C9, 0xFF);
  Out(0x3C9, 0x40);
  Out(0x3C9, 0x7F);
  EXPECT_EQ(vga.DacEntry(10), (Rgb{0x3F, 0x00, 0x3F}));
}

TEST_F(VgaPorts, SettingAnIndexRestartsTheColourCycle) {
  Out(0x3C8, 20);
  Out(0x3C9, 11);  // red only, then a new index
  Out(0x3C8, 21);
  for (uint8_t v : {30, 31, 32}) Out(0x3C9, v);
  EXPECT_EQ(vga.DacEntry(21), (Rgb{30, 31, 32}));
}

TEST_F(VgaPorts, DacReadsBackThroughTheReadIndex) {
  Out(0x3C8, 100);
  for (uint8_t v : {10, 20, 30, 40, 50, 60}) Out(0x3C9, v);
  EXPECT_EQ(In(0x3C7), 0x00);  // write mode
  Out(0x3C7, 100);
  EXPECT_EQ(In(0x3C7), 0x03);  // read mode
  std::array<uint8_t, 6> read{};
  for (uint8_t& v : read) v = In(0x3C9);
  EXPECT_EQ(read, (std::array<uint8_t, 6>{10, 20, 30, 40, 50, 60}));
  // The default palette's entry 1 after a mode set: blue.
  Out(0x3C7, 1);
  EXPECT_EQ((Rgb{In(0x3C9), In(0x3C9), In(0x3C9)}), (Rgb{0x00, 0x00, 0x2A}));
}

TEST_F(VgaPorts, CrtcProtectionGuardsRegisters0To7ButNotLineCompareBit8) {
  ASSERT_TRUE(InIndexed(0x3D4, 0x11) & 0x80);  // the BIOS leaves them protected
  OutIndexed(0x3D4, 0x00, 0x00);
  OutIndexed(0x3D4, 0x06, 0x00);
  OutIndexed(0x3D4, 0x07, 0x00);
  EXPECT_EQ(vga.Crtc(0x00), 0x5F);
  EXPECT_EQ(vga.Crtc(0x06), 0xBF);
  EXPECT_EQ(vga.Crtc(0x07), 0x0F);  // 1Fh with only bit 4 cleared
  OutIndexed(0x3D4, 0x13, 0x2F);    // above 07h: always writable
  EXPECT_EQ(vga.Crtc(0x13), 0x2F);

  OutIndexed(0x3D4, 0x11, 0x0E);
  OutIndexed(0x3D4, 0x06, 0x34);
  EXPECT_EQ(InIndexed(0x3D4, 0x06), 0x34);
}

TEST_F(VgaPorts, MiscBit0MovesTheCrtcAndInputStatus) {
  EXPECT_EQ(In(0x3CC), 0x63);
  Out(0x3C2, 0x62);  // monochrome addresses
  EXPECT_EQ(In(0x3CC), 0x62);
  OutIndexed(0x3D4, 0x13, 0x11);
  EXPECT_EQ(vga.Crtc(0x13), 0x28);
  OutIndexed(0x3B4, 0x13, 0x11);
  EXPECT_EQ(vga.Crtc(0x13), 0x11);
  EXPECT_EQ(InIndexed(0x3B4, 0x13), 0x11);
}

TEST_F(VgaPorts, AttributeFlipFlopAlternatesAndInputStatusResetsIt) {
  In(0x3DA);
  Out(0x3C0, 0x05);  // index, palette owned by the CPU
  Out(0x3C0, 0x2A);  // data
  EXPECT_EQ(vga.AttributeController(0x05), 0x2A);
  Out(0x3C0, 0x06);  // the flip-flop is back at the index
  EXPECT_EQ(In(0x3C0), 0x06);
  EXPECT_EQ(In(0x3C1), 0x06);  // palette 06h of mode 13h

  In(0x3DA);
  Out(0x3C0, 0x07);
  In(0x3DA);         // a half-done pair is dropped
  Out(0x3C0, 0x34);  // taken as an index: colour select with the palette source bit
  Out(0x3C0, 0x0C);
  EXPECT_EQ(vga.AttributeController(0x07), 0x07);
  EXPECT_EQ(vga.AttributeController(0x14), 0x0C);
  EXPECT_EQ(In(0x3C0), 0x34);
}

}  // namespace
