// The tweaked modes: geometry and the logical width, every mode's registers
// against its table record, refused mode numbers, the clock register of
// mode 0, the desktop mode's timing and the return to text mode.
#include "display/vidmode.hpp"

#include <gtest/gtest.h>

#include <cstdint>

#include "support/test_machine.hpp"

namespace vexil {
namespace {

// The distance between lines, counted in steps of two bytes per plane or 8 pixels: 376 / 8 = 47 =
// 2Fh, which makes 94 bytes a line.
constexpr uint8_t kCrtcOffset = 0x13;
constexpr uint8_t kCrtcRetraceEnd = 0x11;
// Bit 7 of register 11h. While it is set the adapter ignores writes to CRTC registers 0 to 7.
constexpr uint8_t kCrtcProtect = 0x80;

class VideoModeTest : public ::testing::Test {
 protected:
  pc::Machine& machine() { return tm.machine(); }
  // The BIOS data area's count of text columns, where the mode set is expected to store the bytes
  // per line.
  uint16_t BiosTextColumns() { return machine().PeekW(0x0040, 0x004A); }

  testing_support::TestMachine tm;
  VideoMode video{tm.machine()};
};

struct LogicalWidthCase {
  int16_t logicalWidth;
  uint8_t crtcOffset;
  uint16_t bytesPerLine;
  int16_t pageBytes;  // kept to 16 bits
};

TEST_F(VideoModeTest, DesktopModeWithEachLogicalWidth) {
  // The logical width is cut to a multiple of 8 and never falls below the mode's own: 380 / 8 =
  // 47, the same as 376. In the last case 188 * 308 = 57,904 does not fit a signed 16-bit number
  // and comes back as -7,632.
  const LogicalWidthCase cases[] = {
      {376, 0x2F, 94, 28'952},
      {200, 0x2F, 94, 28'952},  // narrower than the mode: the mode's own width
      {-8, 0x2F, 94, 28'952},   // a signed compare
      {380, 0x2F, 94, 28'952},  // the remainder below 8 pixels is dropped
      {752, 94, 188, static_cast<int16_t>(188 * 308 - 65'536)},
  };
  for (const LogicalWidthCase& c : cases) {
    SCOPED_TRACE(c.logicalWidth);
    // A leftover page offset is planted each time so that the check for 0 below means something.
    video.Metrics.PageOffset = 1234;
    EXPECT_EQ(video.SetTweakedMode(kDesktopMode, c.logicalWidth), c.pageBytes);
    EXPECT_EQ(video.Metrics.Width, 376);
    EXPECT_EQ(video.Metrics.Height, 308);
    EXPECT_EQ(video.Metrics.BytesPerLine, c.bytesPerLine);
    EXPECT_EQ(video.Metrics.PageOffset, 0);
    EXPECT_EQ(machine().vga().Crtc(kCrtcOffset), c.crtcOffset);
    EXPECT_EQ(BiosTextColumns(), c.bytesPerLine);
  }
}

TEST_F(VideoModeTest, EveryModeLoadsItsRecord) {
  for (int16_t mode = 0; mode < kModeCount; ++mode) {
    SCOPED_TRACE(mode);
    const ModeRecord& record = ModeTable[static_cast<size_t>(mode)];
    // Leave the planes dirty and the adapter in text mode: the mode set
    // starts from BIOS mode 13h and clears everything.
    video.SetTextMode();
    for (int p = 0; p < 4; ++p) machine().vga().Plane(p)[0x1234] = 0x5A;

    // A logical width of 0 is below any mode's width, so each mode falls back to its own.
    const int16_t pageBytes = video.SetTweakedMode(mode, 0);
    const pc::Vga& vga = machine().vga();
    EXPECT_EQ(video.Metrics.Width, record.widthPixels);
    EXPECT_EQ(video.Metrics.Height, record.heightLines);
    EXPECT_EQ(video.Metrics.BytesPerLine, record.widthPixels / 8 * 2);
    EXPECT_EQ(pageBytes, static_cast<int16_t>(video.Metrics.BytesPerLine * record.heightLines));

    EXPECT_FALSE(vga.TextModeActive());
    EXPECT_EQ(vga.Sequencer(0x04), 0x06) << "unchained";
    EXPECT_EQ(vga.Sequencer(0x00), 0x03) << "sequencer running";
    EXPECT_EQ(vga.Sequencer(0x02), 0x0F) << "map mask";
    bool relocks = false;
    // Only the first `count` pairs belong to the record, so the loop stops there.
    for (int i = 0; i < record.count; ++i) {
      const CrtcPair& pair = record.pairs[static_cast<size_t>(i)];
      if (pair.index == kCrtcRetraceEnd) relocks = true;
      // This register comes from the logical width and not from the record, and is checked on its
      // own after the loop.
      if (pair.index == kCrtcOffset) continue;  // the logical width's
      EXPECT_EQ(vga.Crtc(pair.index), pair.value) << "CRTC " << int{pair.index};
    }
    EXPECT_EQ(vga.Crtc(kCrtcOffset), record.widthPixels / 8);
    // Registers 0 to 7 can only be loaded with the protect bit clear. It ends up set again only
    // when the record itself loads register 11h.
    EXPECT_EQ((vga.Crtc(kCrtcRetraceEnd) & kCrtcProtect) != 0, relocks);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(vga.Plane(p)[0x1234], 0) << "plane " << p;
  }
}

TEST_F(VideoModeTest, MiscOutputFromTheRecordOrModeThirteen) {
  machine().bios().SetMode(0x13);
  // Mode 13h's own value is read as the reference, because a record whose misc is 0 leaves that
  // value in place.
  const uint8_t mode13Misc = machine().vga().MiscOutput();
  for (int16_t mode = 0; mode < kModeCount; ++mode) {
    SCOPED_TRACE(mode);
    video.SetTweakedMode(mode, 0);
    const uint8_t misc = ModeTable[static_cast<size_t>(mode)].misc;
    EXPECT_EQ(machine().vga().MiscOutput(), misc == 0 ? mode13Misc : misc);
    if (mode != 0) {
      // The two values differ only in the clock select bits: E3h picks the 25 MHz dot clock, E7h
      // the 28 MHz one.
      EXPECT_TRUE(misc == 0xE3 || misc == 0xE7);
    }
  }
  EXPECT_EQ(ModeTable[0].misc, 0);
}

TEST_F(VideoModeTest, RefusedModeZeroesMetricsAndLeavesAdapterAlone) {
  // Values past either end of the table, including both extremes of the signed 16-bit range.
  for (const int16_t mode : {int16_t{14}, int16_t{-1}, int16_t{32'767}, int16_t{-32'768}}) {
    SCOPED_TRACE(mode);
    // A good mode is set again each round, so that the metrics have something to lose and the
    // adapter a known state to keep.
    video.SetTweakedMode(kDesktopMode, 376);
    video.Metrics.PageOffset = 28'952;
    const pc::Nanoseconds before = machine().NowNs();
    EXPECT_EQ(video.SetTweakedMode(mode, 376), VideoMode::kRefused);
    EXPECT_EQ(video.Metrics.Width, 0);
    EXPECT_EQ(video.Metrics.Height, 0);
    EXPECT_EQ(video.Metrics.BytesPerLine, 0);
    EXPECT_EQ(video.Metrics.PageOffset, 0);
    // Not one port, memory or service access.
    EXPECT_EQ(machine().NowNs(), before);
    EXPECT_EQ(machine().vga().Crtc(kCrtcOffset), 0x2F);
    EXPECT_EQ(BiosTextColumns(), 94);
  }
}

TEST_F(VideoModeTest, DesktopModeTiming) {
  video.SetTweakedMode(kDesktopMode, 376);
  const pc::VgaTiming timing = machine().vga().Timing();
  // The figures agree with each other: 86.47 frames of 356 lines are about 30,783 lines a second,
  // or 920 dot clocks a line.
  EXPECT_NEAR(timing.refreshHz, 86.47, 0.005);
  EXPECT_EQ(timing.verticalTotalLines, 356);
  EXPECT_EQ(timing.verticalDisplayLines, 308);
  EXPECT_EQ(timing.dotClockHz, 28'322'000.0);
  // The field holds the scan lines per row less one, so 0 lets the 308 displayed lines show 308
  // separate pixel rows.
  EXPECT_EQ(machine().vga().Crtc(0x09) & 0x1F, 0) << "one scan line a pixel row";
}

TEST_F(VideoModeTest, TextModeKeepsMetrics) {
  video.SetTweakedMode(kDesktopMode, 752);
  video.SetTextMode();
  EXPECT_TRUE(machine().vga().TextModeActive());
  // The metrics still describe the last graphics mode, so a Width other than 0 does not mean that
  // a graphics mode is active.
  EXPECT_EQ(video.Metrics.Width, 376);
  EXPECT_EQ(video.Metrics.BytesPerLine, 188);
}

TEST_F(VideoModeTest, DisplayInitAndModeSetsLeaveOffscreenTop) {
  video.DisplayInit();
  EXPECT_EQ(video.OffscreenTop, 0xFFFF);
  EXPECT_EQ(video.UiText, 0x00);
  EXPECT_EQ(video.UiShadow, 0xFD);
  EXPECT_EQ(video.UiDark, 0x99);
  EXPECT_EQ(video.UiFace, 0xCA);
  EXPECT_EQ(video.UiLight, 0xFF);
  // Lowered by hand so that a mode set which put the starting value back would be noticed; the
  // result must stay 65,535 - 43 = 65,492.
  video.OffscreenTop -= 43;
  video.SetTweakedMode(kDesktopMode, 376);
  video.SetTextMode();
  EXPECT_EQ(video.OffscreenTop, 0xFFFF - 43);
}

}  // namespace
}  // namespace vexil
