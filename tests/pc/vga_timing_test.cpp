// CRTC timing from the registers: refresh rates of the BIOS modes and of the
// fourteen tweaked modes built on mode 13h, and input status 1 against
// virtual time.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <utility>

#include "pc/bios/video_modes.hpp"
#include "pc/vga/vga.hpp"

namespace {

using pc::Nanoseconds;

void OutIndexed(pc::Vga& vga, uint16_t indexPort, uint8_t index, uint8_t value) {
  vga.WritePort(indexPort, index, 0);
  vga.WritePort(static_cast<uint16_t>(indexPort + 1), value, 0);
}

// The initializer_list refers to its elements without owning them. The records below are part of a
// table with static storage, which keeps the elements alive; a record that outlives the list it
// was made from would dangle.
struct TweakRecord {
  uint8_t misc;  // 0: keep mode 13h's
  std::initializer_list<std::pair<uint8_t, uint8_t>> crtcPairs;
};

// Mode 13h reprogrammed the way the tweaked modes are set: unchained under a
// sequencer reset, the clock, then the CRTC pairs in order with the
// protection lifted first.
void ApplyTweak(pc::Vga& vga, const TweakRecord& record) {
  pc::ProgramVideoMode(vga, 0x13);
  OutIndexed(vga, 0x3C4, 0x04, 0x06);
  // The sequencer is held in reset while the clock may change and is released by the 03h below.
  OutIndexed(vga, 0x3C4, 0x00, 0x01);
  if (record.misc != 0) vga.WritePort(0x3C2, record.misc, 0);
  OutIndexed(vga, 0x3C4, 0x00, 0x03);
  // The index stays at 11h, so the read and the write on 3D5h reach the same register. Clearing
  // bit 7 opens 00h-07h; otherwise the horizontal timing and the overflow bits in the pairs would
  // be ignored.
  vga.WritePort(0x3D4, 0x11, 0);
  const uint8_t retraceEnd = vga.ReadPort(0x3D5, 0);
  vga.WritePort(0x3D5, retraceEnd & 0x7F, 0);
  // Several records write 11h with bit 7 set (ACh, 89h, 85h), which protects 00h-07h again. Their
  // pairs for those registers therefore come earlier in the list, and reordering them would lose
  // writes.
  for (auto [index, value] : record.crtcPairs) OutIndexed(vga, 0x3D4, index, value);
}

// The expected line counts are scan lines, so a mode that shows a pixel row on two lines still has
// the full count here. The mode number serves to label a failure.
struct TweakedModeTiming {
  int mode;
  TweakRecord record;
  double refreshHz;
  int totalLines;
  int displayLines;
  int retraceStart;
};

// Mode 1 shows how the numbers follow from the registers, with 07h = 3Eh supplying the high bits.
// Total: 06h = 0Dh with bit 9 gives 20Dh + 2 = 527. Display end: 12h = DFh with bit 8 gives 1DFh +
// 1 = 480. Retrace start: 10h = EAh with bit 8 gives 1EAh = 490. At 25.175 MHz and 800 dots a
// line, 527 lines make 59.713 Hz.
const TweakedModeTiming kTweakedModes[] = {
    {0, {0, {{0x14, 0x00}, {0x17, 0xE3}}}, 70.0863, 449, 400, 412},
    {1,
     {0xE3,
      {{0x06, 0x0D},
       {0x07, 0x3E},
       {0x09, 0x41},
       {0x10, 0xEA},
       {0x11, 0xAC},
       {0x12, 0xDF},
       {0x14, 0x00},
       {0x15, 0xE7},
       {0x16, 0x06},
       {0x17, 0xE3}}},
     59.7130,
     527,
     480,
     490},
    {2,
     {0xE7,
      {{0x00, 0x6B},
       {0x01, 0x59},
       {0x02, 0x5A},
       {0x03, 0x8E},
       {0x04, 0x5E},
       {0x05, 0x8A},
       {0x14, 0x00},
       {0x17, 0xE3}}},
     70.3995,
     449,
     400,
     412},
    {3,
     {0xE7,
      {{0x00, 0x6B},
       {0x01, 0x59},
       {0x02, 0x5A},
       {0x03, 0x8E},
       {0x04, 0x5E},
       {0x05, 0x8A},
       {0x06, 0x0D},
       {0x07, 0x3E},
       {0x09, 0x41},
       {0x10, 0xEA},
       {0x11, 0xAC},
       {0x12, 0xDF},
       {0x13, 0x2D},
       {0x14, 0x00},
       {0x15, 0xE7},
       {0x16, 0x06},
       {0x17, 0xE3}}},
     59.9798,
     527,
     480,
     490},
    {4,
     {0xE7,
      {{0x00, 0x6E},
       {0x01, 0x5D},
       {0x02, 0x5E},
       {0x03, 0x91},
       {0x04, 0x62},
       {0x05, 0x8F},
       {0x06, 0x62},
       {0x07, 0xF0},
       {0x09, 0x61},
       {0x0F, 0x31},
       {0x10, 0x37},
       {0x11, 0x89},
       {0x12, 0x33},
       {0x13, 0x2F},
       {0x14, 0x00},
       {0x15, 0x3C},
       {0x16, 0x5C},
       {0x17, 0xE3}}},
     50.3019,
     612,
     564,
     567},
    {5, {0xE3, {{0x09, 0x40}, {0x14, 0x00}, {0x17, 0xE3}}}, 70.0863, 449, 400, 412},
    {6,
     {0xE3,
      {{0x06, 0x0D},
       {0x07, 0x3E},
       {0x09, 0x40},
       {0x10, 0xEA},
       {0x11, 0xAC},
       {0x12, 0xDF},
       {0x14, 0x00},
       {0x15, 0xE7},
       {0x16, 0x06},
       {0x17, 0xE3}}},
     59.7130,
     527,
     480,
     490},
    {7,
     {0xE7,
      {{0x00, 0x6B},
       {0x01, 0x59},
       {0x02, 0x5A},
       {0x03, 0x8E},
       {0x04, 0x5E},
       {0x05, 0x8A},
       {0x09, 0x40},
       {0x14, 0x00},
       {0x17, 0xE3}}},
     70.3995,
     449,
     400,
     412},
    {8,
     {0xE7,
      {{0x00, 0x6B},
       {0x01, 0x59},
       {0x02, 0x5A},
       {0x03, 0x8E},
       {0x04, 0x5E},
       {0x05, 0x8A},
       {0x06, 0x0D},
       {0x07, 0x3E},
       {0x09, 0x40},
       {0x10, 0xEA},
       {0x11, 0xAC},
       {0x12, 0xDF},
       {0x13, 0x2D},
       {0x14, 0x00},
       {0x15, 0xE7},
       {0x16, 0x06},
       {0x17, 0xE3}}},
     59.9798,
     527,
     480,
     490},
    {9,
     {0xE7,
      {{0x00, 0x6B},
       {0x01, 0x59},
       {0x02, 0x5A},
       {0x03, 0x8E},
       {0x04, 0x5E},
       {0x05, 0x8A},
       {0x09, 0x40},
       {0x10, 0x88},
       {0x11, 0x85},
       {0x12, 0x67},
       {0x13, 0x2D},
       {0x14, 0x00},
       {0x15, 0x6D},
       {0x16, 0xBA},
       {0x17, 0xE3}}},
     70.3995,
     449,
     360,
     392},
    {10,
     {0xE7,
      {{0x00, 0x6E},
       {0x01, 0x5D},
       {0x02, 0x5E},
       {0x03, 0x91},
       {0x04, 0x62},
       {0x05, 0x8F},
       {0x06, 0x62},
       {0x07, 0x0F},
       {0x09, 0x40},
       {0x0F, 0x31},
       {0x10, 0x37},
       {0x11, 0x89},
       {0x12, 0x33},
       {0x13, 0x2F},
       {0x14, 0x00},
       {0x15, 0x3C},
       {0x16, 0x5C},
       {0x17, 0xE3}}},
     86.47,
     356,
     308,
     311},
    {11,
     {0xE7,
      {{0x00, 0x6E},
       {0x01, 0x5D},
       {0x02, 0x5E},
       {0x03, 0x91},
       {0x04, 0x62},
       {0x05, 0x8F},
       {0x06, 0x62},
       {0x07, 0xF0},
       {0x09, 0x60},
       {0x0F, 0x31},
       {0x10, 0x37},
       {0x11, 0x89},
       {0x12, 0x33},
       {0x13, 0x2F},
       {0x14, 0x00},
       {0x15, 0x3C},
       {0x16, 0x5C},
       {0x17, 0xE3}}},
     50.3019,
     612,
     564,
     567},
    {12,
     {0xE3,
      {{0x00, 0x5F},
       {0x01, 0x3F},
       {0x02, 0x42},
       {0x03, 0x9F},
       {0x04, 0x4C},
       {0x05, 0x00},
       {0x14, 0x00},
       {0x17, 0xE3}}},
     70.0863,
     449,
     400,
     412},
    {13,
     {0xE3,
      {{0x00, 0x5F},
       {0x01, 0x3F},
       {0x02, 0x42},
       {0x03, 0x9F},
       {0x04, 0x4C},
       {0x05, 0x00},
       {0x06, 0x0D},
       {0x07, 0x3E},
       {0x09, 0x41},
       {0x10, 0xEA},
       {0x11, 0xAC},
       {0x12, 0xDF},
       {0x14, 0x00},
       {0x15, 0xE7},
       {0x16, 0x06},
       {0x17, 0xE3}}},
     59.7130,
     527,
     480,
     490},
};

TEST(VgaTiming, BiosModesRefreshAt70Hz) {
  pc::Vga vga;
  pc::ProgramVideoMode(vga, 0x03);
  // The tolerance is tight enough to tell the modes apart: 28.322 MHz over 900 x 449 dots is
  // 70.0866 Hz, and 25.175 MHz over 800 x 449 is 70.0863 Hz.
  EXPECT_NEAR(vga.Timing().refreshHz, 70.087, 0.0005);
  EXPECT_EQ(vga.Timing().dotsPerChar, 9);
  pc::ProgramVideoMode(vga, 0x13);
  EXPECT_NEAR(vga.Timing().refreshHz, 70.086, 0.0005);
  EXPECT_EQ(vga.Timing().dotsPerChar, 8);
  EXPECT_EQ(vga.Timing().verticalTotalLines, 449);
  // The end is the first line after the retrace. The register holds four bits, matched against the
  // line counter: from 412 = 19Ch the next line ending in Eh is 19Eh = 414.
  EXPECT_EQ(vga.Timing().verticalRetraceEnd, 414);
}

TEST(VgaTiming, TweakedModesFollowTheirRegisters) {
  for (const TweakedModeTiming& m : kTweakedModes) {
    SCOPED_TRACE(::testing::Message() << "mode " << m.mode);
    // A new adapter for each record keeps registers that one mode changes from leaking into the
    // next.
    pc::Vga vga;
    ApplyTweak(vga, m.record);
    const pc::VgaTiming t = vga.Timing();
    EXPECT_NEAR(t.refreshHz, m.refreshHz, m.refreshHz * 0.001);
    EXPECT_EQ(t.verticalTotalLines, m.totalLines);
    EXPECT_EQ(t.verticalDisplayLines, m.displayLines);
    EXPECT_EQ(t.verticalRetraceStart, m.retraceStart);
    // The frame length is checked against the same refresh rate, to a tenth of a percent; mode 0
    // comes to about 14.27 ms.
    EXPECT_NEAR(static_cast<double>(t.frameNs), 1e9 / m.refreshHz, 1e9 / m.refreshHz * 0.001);
  }
}

// Mode 13h: 800 dots a line at 25.175 MHz, 449 lines, 400 shown, retrace
// on lines 412 and 413; 640 of the 800 dots of a line are shown.
class InputStatus : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::ProgramVideoMode(vga, 0x13);
    // Taken once after the mode set; a test that changed the timing later would have to refresh it
    // before using At.
    frameNs = vga.Timing().frameNs;
  }
  // The moment the beam is `dot` dots into `line` of frame `frame`.
  Nanoseconds At(int64_t frame, int line, int dot) const {
    // The beam position becomes a fraction of the 449 x 800 dots in a frame, about 39.7 ns a dot.
    // The cast truncates, so dot 0 can land just before its line begins; the tests start at dot 1
    // or later.
    const double dots = line * 800.0 + dot;
    return frame * frameNs + static_cast<Nanoseconds>(dots * frameNs / (449.0 * 800.0));
  }
  uint8_t Status(Nanoseconds now) { return vga.ReadPort(0x3DA, now); }
  pc::Vga vga;
  Nanoseconds frameNs = 0;
};

TEST_F(InputStatus, Bit3IsSetExactlyDuringTheRetraceLines) {
  for (int64_t frame : {0, 1, 1000}) {
    for (int line : {0, 399, 411, 414, 448}) {
      EXPECT_EQ(Status(At(frame, line, 400)) & 0x08, 0) << "frame " << frame << " line " << line;
    }
    for (int line : {412, 413}) {
      for (int dot : {1, 400, 799}) {
        EXPECT_EQ(Status(At(frame, line, dot)) & 0x08, 0x08)
            << "frame " << frame << " line " << line;
      }
    }
  }
}

TEST_F(InputStatus, Bit0IsSetOutsideTheActiveDisplay) {
  struct Case {
    int line;
    int dot;
    bool inactive;
  };
  constexpr Case kCases[] = {
      {0, 4, false},     {0, 632, false}, {0, 648, true},   {0, 796, true},   {200, 320, false},
      {399, 636, false}, {400, 4, true},  {412, 320, true}, {448, 320, true},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(Status(At(3, c.line, c.dot)) & 0x01, c.inactive ? 0x01 : 0x00)
        << "line " << c.line << " dot " << c.dot;
  }
}

TEST_F(InputStatus, NextRetraceStartIsTheFirstMomentBit3IsSet) {
  const Nanoseconds start = vga.NextRetraceStartNs(0);
  // One nanosecond of slack covers rounding to whole nanoseconds.
  EXPECT_NEAR(static_cast<double>(start), 412.0 / 449.0 * frameNs, 1.0);
  EXPECT_EQ(Status(start) & 0x08, 0x08);
  // Clear one nanosecond earlier and set at the returned time: together these pin the exact first
  // moment.
  EXPECT_EQ(Status(start - 1) & 0x08, 0x00);
  EXPECT_EQ(vga.NextRetraceStartNs(start - 1), start);
  // A caller that waits for one retrace and asks again at that very moment gets the following one,
  // not the same time again.
  EXPECT_EQ(vga.NextRetraceStartNs(start), start + frameNs);  // strictly after
  EXPECT_EQ(vga.NextRetraceStartNs(start + 5 * frameNs - 1), start + 5 * frameNs);
}

TEST(VgaTiming, TimingSerialGrowsWhenTheTimingChanges) {
  pc::Vga vga;
  pc::ProgramVideoMode(vga, 0x13);
  const uint64_t serial = vga.TimingSerial();
  // Registers 12h and 13h lie above the protected range, so no unlocking is needed. 8Fh is what
  // mode 13h already holds: 18Fh + 1 = 400 lines.
  OutIndexed(vga, 0x3D4, 0x13, 0x2F);  // offset: no timing
  OutIndexed(vga, 0x3D4, 0x12, 0x8F);  // same value
  EXPECT_EQ(vga.TimingSerial(), serial);
  OutIndexed(vga, 0x3D4, 0x12, 0x8E);  // vertical display end
  // The check asks for growth, not for a particular step, so the serial may rise by more than one
  // for a change.
  EXPECT_GT(vga.TimingSerial(), serial);
  const uint64_t afterCrtc = vga.TimingSerial();
  vga.WritePort(0x3C2, 0x67, 0);  // 28 MHz clock
  EXPECT_GT(vga.TimingSerial(), afterCrtc);
  EXPECT_NEAR(vga.Timing().dotClockHz, 28.322e6, 1);
}

}  // namespace
