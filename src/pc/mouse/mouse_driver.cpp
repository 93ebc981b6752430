/*
 * Turns host mouse input into a clamped pointer position and a queue of reports for the program's
 * event routine. Host calls update position and buttons at once, and Gather merges the change into
 * the newest report or queues another. DeliverDue later hands out at most one report per call, no
 * earlier than NextReportNs announces. With no driver installed, the host calls return early and
 * the queue stays empty.
 */
#include "pc/mouse/mouse_driver.hpp"

#include <algorithm>
#include <limits>

namespace pc {

// buttons_ and lastReportNs_ are left alone, so held buttons and the report pacing carry over a
// reset.
uint16_t MouseDriver::Reset(uint16_t& buttons) {
  buttons = 0;
  if (!installed_) return 0;
  buttons = 2;
  cursorShown_ = false;
  minX_ = 0;
  maxX_ = 639;
  minY_ = 0;
  maxY_ = 199;
  ratioX_ = 8;
  ratioY_ = 16;
  remainderX_ = remainderY_ = 0;
  x_ = 320;
  y_ = 100;
  mask_ = 0;
  routine_ = nullptr;
  reports_.clear();
  return 0xFFFF;
}

// std::clamp needs min <= max, which the range setters keep by ordering their arguments.
void MouseDriver::Clamp() {
  x_ = std::clamp(x_, minX_, maxX_);
  y_ = std::clamp(y_, minY_, maxY_);
}

void MouseDriver::SetPosition(int16_t x, int16_t y) {
  if (!installed_) return;
  x_ = x;
  y_ = y;
  Clamp();
  warp_ = true;
}

void MouseDriver::SetHorizontalRange(int16_t min, int16_t max) {
  if (!installed_) return;
  minX_ = std::min(min, max);  // a driver swaps bounds given the wrong way round
  maxX_ = std::max(min, max);
  Clamp();
}

void MouseDriver::SetVerticalRange(int16_t min, int16_t max) {
  if (!installed_) return;
  minY_ = std::min(min, max);
  maxY_ = std::max(min, max);
  Clamp();
}

void MouseDriver::SetMickeyRatio(int16_t horizontal, int16_t vertical) {
  if (!installed_ || horizontal <= 0 || vertical <= 0) return;
  ratioX_ = horizontal;
  ratioY_ = vertical;
}

// The mask is applied at delivery, so a new mask also filters reports already queued.
void MouseDriver::SetEventRoutine(uint16_t mask, EventRoutine routine) {
  if (!installed_) return;
  mask_ = mask;
  routine_ = mask ? std::move(routine) : nullptr;
  if (!routine_) reports_.clear();
}

// Conditions add up while buttons and position take the latest values: a left press and then a
// move give one report with condition 03h.
void MouseDriver::Gather(uint16_t condition, bool ownReport) {
  if (reports_.empty() || ownReport) reports_.push_back({});
  Report& r = reports_.back();
  r.condition |= condition;
  r.buttons = buttons_;
  r.x = x_;
  r.y = y_;
}

void MouseDriver::HostMoveTo(int pixelX, int pixelY, Nanoseconds) {
  if (!installed_) return;
  const int16_t nx = static_cast<int16_t>(std::clamp(pixelX * 2, -32768, 32767));
  const int16_t ny = static_cast<int16_t>(std::clamp(pixelY, -32768, 32767));
  const int16_t ox = x_, oy = y_;
  x_ = nx;
  y_ = ny;
  Clamp();
  if (x_ != ox || y_ != oy) Gather(kMoved, false);
}

void MouseDriver::HostMotion(int mickeysX, int mickeysY, Nanoseconds) {
  if (!installed_) return;
  // ratio mickeys move the pointer 8 pixels: 16 driver units horizontally,
  // 8 rows vertically.
  remainderX_ += mickeysX * 16;
  remainderY_ += mickeysY * 8;
  // Division truncates toward zero and the remainder carries over, so slow motion adds up: with
  // ratioY_ 16, 3 mickeys give 24, which is one row now and 8 kept.
  const int stepX = remainderX_ / ratioX_, stepY = remainderY_ / ratioY_;
  remainderX_ -= stepX * ratioX_;
  remainderY_ -= stepY * ratioY_;
  const int16_t ox = x_, oy = y_;
  x_ = static_cast<int16_t>(std::clamp(x_ + stepX, -32768, 32767));
  y_ = static_cast<int16_t>(std::clamp(y_ + stepY, -32768, 32767));
  Clamp();
  if (x_ != ox || y_ != oy) Gather(kMoved, false);
}

void MouseDriver::HostButton(uint16_t button, bool down, Nanoseconds) {
  if (!installed_) return;
  const bool was = buttons_ & button;
  if (was == down) return;
  buttons_ = static_cast<uint16_t>(down ? buttons_ | button : buttons_ & ~button);
  uint16_t bit = 0, both = 0;
  switch (button) {
    case kLeft: bit = down ? kLeftPressed : kLeftReleased; both = kLeftPressed | kLeftReleased; break;
    case kRight: bit = down ? kRightPressed : kRightReleased; both = kRightPressed | kRightReleased; break;
    case kMiddle: bit = down ? kMiddlePressed : kMiddleReleased; both = kMiddlePressed | kMiddleReleased; break;
    default: return;
  }
  // The same button changing back before its change was reported: a report
  // of its own keeps the click.
  Gather(bit, !reports_.empty() && (reports_.back().condition & both) != 0);
}

// lastReportNs_ starts one interval below zero, so a first report is due from time 0.
Nanoseconds MouseDriver::NextReportNs() const {
  if (reports_.empty() || !routine_) return std::numeric_limits<Nanoseconds>::max();
  return lastReportNs_ + kReportIntervalNs;
}

void MouseDriver::DeliverDue(Nanoseconds now) {
  if (inRoutine_ || reports_.empty() || !routine_) return;
  if (now < lastReportNs_ + kReportIntervalNs) return;
  const Report report = reports_.front();
  // Popped before the call, since the routine may clear the queue through Reset or
  // SetEventRoutine.
  reports_.pop_front();
  // Leaves lastReportNs_ alone, so an unwanted report does not use up an interval.
  if ((report.condition & mask_) == 0) return;  // e.g. the middle button alone
  lastReportNs_ = now;
  inRoutine_ = true;
  // Clears the flag even if the routine throws; left set, it would block later deliveries.
  struct Leave {
    bool& flag;
    ~Leave() { flag = false; }
  } leave{inRoutine_};
  auto routine = routine_;  // the routine may replace itself
  routine(report.condition, report.buttons, static_cast<uint16_t>(report.x), static_cast<uint16_t>(report.y));
}

bool MouseDriver::TakeWarp(int& pixelX, int& pixelY) {
  if (!warp_) return false;
  warp_ = false;
  // Two driver units make one pixel, so x_ 321 gives pixel 160.
  pixelX = x_ / 2;
  pixelY = y_;
  return true;
}

}  // namespace pc
