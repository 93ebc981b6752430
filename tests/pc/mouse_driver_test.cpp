// The int 33h driver: ranges, the mickey ratio, report pacing and the event
// routine's calls.
#include "pc/mouse/mouse_driver.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "support/test_machine.hpp"

namespace {

using pc::MouseDriver;

struct Call {
  uint16_t condition, buttons, x, y;
};

class MouseDriverTest : public ::testing::Test {
 protected:
  // Reset must report FFFFh, the status for a driver that is present. The mask 1Fh covers movement
  // and the left and right buttons; the middle button's conditions lie outside it, which the
  // button test relies on.
  MouseDriverTest() : driver(true) {
    uint16_t buttons = 0;
    EXPECT_EQ(driver.Reset(buttons), 0xFFFF);
    driver.SetEventRoutine(0x1F, [this](uint16_t c, uint16_t b, uint16_t x, uint16_t y) {
      calls.push_back({c, b, x, y});
    });
  }
  // The clock is set before delivery so that a routine which reads now during its call sees the
  // time of that delivery.
  void At(pc::Nanoseconds t) { now = t; driver.DeliverDue(now); }

  MouseDriver driver;
  std::vector<Call> calls;
  pc::Nanoseconds now = 0;
};

TEST_F(MouseDriverTest, NoDriverMeansStatusZeroAndNoCalls) {
  MouseDriver none(false);
  // Starts at 7 so that the 0 checked below must have been written by Reset.
  uint16_t buttons = 7;
  EXPECT_EQ(none.Reset(buttons), 0);
  EXPECT_EQ(buttons, 0);
  bool called = false;
  none.SetEventRoutine(0x1F, [&](uint16_t, uint16_t, uint16_t, uint16_t) { called = true; });
  none.HostMoveTo(10, 10, 0);
  none.DeliverDue(pc::kNsPerSecond);
  EXPECT_FALSE(called);
}

TEST_F(MouseDriverTest, AbsolutePositionsAreHalfPixelsClampedToTheRanges) {
  // X is kept in half pixels and Y in whole ones: host (100, 50) becomes (200, 50). The right
  // limit is 2 * 368 = 736, so host x 500, which would be 1000, stops at 736, and y 400 stops at
  // 308.
  driver.SetHorizontalRange(0, 2 * (376 - 8));
  driver.SetVerticalRange(0, 308);
  driver.HostMoveTo(100, 50, 0);
  At(0);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].x, 200);
  EXPECT_EQ(calls[0].y, 50);
  EXPECT_EQ(calls[0].condition, MouseDriver::kMoved);
  driver.HostMoveTo(500, 400, 0);
  At(pc::kNsPerSecond);
  EXPECT_EQ(calls.back().x, 736);
  EXPECT_EQ(calls.back().y, 308);
  // Narrower ranges pull the position in at once.
  driver.SetHorizontalRange(90, 2 * (270 - 7));
  driver.SetVerticalRange(15, 141);
  // X falls from 736 to 2 * 263 = 526 and Y from 308 to 141. No delivery is run in between, so the
  // range calls themselves must move the position.
  EXPECT_EQ(driver.X(), 526);
  EXPECT_EQ(driver.Y(), 141);
}

TEST_F(MouseDriverTest, MotionBetweenReportsIsGatheredIntoOne) {
  driver.HostMoveTo(10, 10, 0);
  At(0);
  // The report at time 0 starts the 10 ms interval. These two moves fall inside it, so they wait
  // and leave as a single report at 10 ms, carrying only the last position: (12, 11) becomes (24,
  // 11).
  driver.HostMoveTo(11, 10, 1 * pc::kNsPerMs);
  driver.HostMoveTo(12, 11, 2 * pc::kNsPerMs);
  At(5 * pc::kNsPerMs);
  EXPECT_EQ(calls.size(), 1u);  // at most one report in 10 ms
  EXPECT_EQ(driver.NextReportNs(), MouseDriver::kReportIntervalNs);
  At(10 * pc::kNsPerMs);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].x, 24);
  EXPECT_EQ(calls[1].y, 11);
}

TEST_F(MouseDriverTest, ButtonsReportTheirConditionsAndTheMaskFiltersCalls) {
  driver.HostButton(MouseDriver::kLeft, true, 0);
  At(0);
  // The driver still records the button although the mask suppresses the call, so the left release
  // reported later carries the middle bit in its button state.
  driver.HostButton(MouseDriver::kMiddle, true, 0);  // not in the mask: no call
  At(20 * pc::kNsPerMs);
  driver.HostButton(MouseDriver::kLeft, false, 0);
  At(40 * pc::kNsPerMs);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].condition, MouseDriver::kLeftPressed);
  EXPECT_EQ(calls[0].buttons, MouseDriver::kLeft);
  EXPECT_EQ(calls[1].condition, MouseDriver::kLeftReleased);
  EXPECT_EQ(calls[1].buttons, MouseDriver::kMiddle);  // the middle bit shows from the next call
  // With mask 0 and no routine, the right press must pass without a call and the count stays at 2.
  driver.SetEventRoutine(0, nullptr);
  driver.HostButton(MouseDriver::kRight, true, 0);
  At(pc::kNsPerSecond);
  EXPECT_EQ(calls.size(), 2u);
}

// Press and release share a timestamp, and merging them would lose the click. The first report
// joins the move with the press and shows the button as down; the release is held for the next
// report, 10 ms later, with no button down.
TEST_F(MouseDriverTest, AClickShorterThanAReportIsStillSeen) {
  driver.HostMoveTo(30, 40, 0);
  driver.HostButton(MouseDriver::kLeft, true, 0);
  driver.HostButton(MouseDriver::kLeft, false, 0);  // within the same 10 ms
  At(0);
  At(10 * pc::kNsPerMs);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].condition, MouseDriver::kMoved | MouseDriver::kLeftPressed);
  EXPECT_EQ(calls[0].buttons, MouseDriver::kLeft);
  EXPECT_EQ(calls[0].x, 60);
  EXPECT_EQ(calls[1].condition, MouseDriver::kLeftReleased);
  EXPECT_EQ(calls[1].buttons, 0);
}

TEST_F(MouseDriverTest, MickeysMoveThroughTheRatio) {
  driver.SetMickeyRatio(4, 4);  // 4 mickeys for 8 pixels
  // Positions are compared as differences, so the place where Reset puts the pointer does not
  // matter as long as the movement stays within the ranges.
  const int16_t x0 = driver.X(), y0 = driver.Y();
  driver.HostMotion(4, 4, 0);
  EXPECT_EQ(driver.X() - x0, 16);  // 8 pixels, 16 half pixels
  EXPECT_EQ(driver.Y() - y0, 8);
  // One more mickey is 2 pixels, or 4 half pixels, which brings the total to 20. X() follows
  // HostMotion at once, without waiting for a report.
  driver.HostMotion(1, 0, 0);
  EXPECT_EQ(driver.X() - x0, 20);
}

TEST_F(MouseDriverTest, TheRoutineIsNeverReentered) {
  int depth = 0, maxDepth = 0;
  driver.SetEventRoutine(0x1F, [&](uint16_t, uint16_t, uint16_t, uint16_t) {
    ++depth;
    maxDepth = std::max(maxDepth, depth);
    // The routine queues a new move and asks for delivery a second later, when the interval is
    // long over. Only the guard against reentry can stop a nested call, which would raise depth to
    // 2. A maxDepth of exactly 1 also shows that the routine did run.
    driver.HostMoveTo(depth * 10, 0, now);
    driver.DeliverDue(now + pc::kNsPerSecond);
    --depth;
  });
  driver.HostMoveTo(1, 1, 0);
  At(0);
  EXPECT_EQ(maxDepth, 1);
  EXPECT_NE(driver.NextReportNs(), std::numeric_limits<pc::Nanoseconds>::max());  // the inner event waits
}

TEST(MouseOnTheMachine, ReportsArriveInsideDelays) {
  testing_support::TestMachine tm;
  auto& m = tm.machine();
  uint16_t buttons = 0;
  m.mouse().Reset(buttons);
  std::vector<pc::Nanoseconds> at;
  m.mouse().SetEventRoutine(0x1F, [&](uint16_t, uint16_t, uint16_t, uint16_t) { at.push_back(m.NowNs()); });
  m.mouse().HostMoveTo(5, 5, m.NowNs());
  const auto start = m.NowNs();
  // Nothing here calls DeliverDue: the machine has to deliver while the delay runs. The report
  // must come within the first millisecond, not when the delay ends.
  m.console().Delay(30);
  ASSERT_EQ(at.size(), 1u);
  EXPECT_LT(at[0] - start, pc::kNsPerMs);
}

}  // namespace
