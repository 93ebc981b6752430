#pragma once
// The int 33h mouse driver: its position in driver coordinates (horizontally
// two per pixel of the screen, vertically one per row), the ranges that
// clamp it, the mickey ratio for relative motion, and the event routine it
// calls with the condition bits, the buttons and the position. Reports come
// at most 100 times a second, like a PS/2 mouse; motion between two reports
// is gathered into one, but a button that changes again before its change
// was reported gets a report of its own, so even the shortest click is seen.
#include <cstdint>
#include <deque>
#include <functional>

#include "pc/clock.hpp"

namespace pc {

class MouseDriver {
 public:
  // Condition bits of an event, also the bits of the event mask.
  static constexpr uint16_t kMoved = 0x01;
  static constexpr uint16_t kLeftPressed = 0x02;
  static constexpr uint16_t kLeftReleased = 0x04;
  static constexpr uint16_t kRightPressed = 0x08;
  static constexpr uint16_t kRightReleased = 0x10;
  static constexpr uint16_t kMiddlePressed = 0x20;
  static constexpr uint16_t kMiddleReleased = 0x40;
  // Button bits.
  static constexpr uint16_t kLeft = 1, kRight = 2, kMiddle = 4;

  static constexpr Nanoseconds kReportIntervalNs = 10 * kNsPerMs;

  using EventRoutine = std::function<void(uint16_t condition, uint16_t buttons, uint16_t x, uint16_t y)>;

  explicit MouseDriver(bool installed) : installed_(installed) {}

  // Function 0: reset and status. 0 when no driver is loaded, else FFFFh
  // (and the number of buttons in `buttons`). Resets ranges, ratio, the
  // event routine, and puts the pointer in the middle of the screen.
  uint16_t Reset(uint16_t& buttons);
  // Function 2.
  void HideCursor() { cursorShown_ = false; }
  // Function 4: the position, clamped into the ranges.
  void SetPosition(int16_t x, int16_t y);
  // Functions 7 and 8: ranges, the position clamped into them at once.
  void SetHorizontalRange(int16_t min, int16_t max);
  void SetVerticalRange(int16_t min, int16_t max);
  // Function 0Fh: mickeys per 8 pixels.
  void SetMickeyRatio(int16_t horizontal, int16_t vertical);
  // Function 0Ch: the routine and the events it wants; mask 0 stops the calls.
  void SetEventRoutine(uint16_t mask, EventRoutine routine);

  // From the host. Absolute positions are pixels of the current screen.
  void HostMoveTo(int pixelX, int pixelY, Nanoseconds now);
  void HostMotion(int mickeysX, int mickeysY, Nanoseconds now);
  void HostButton(uint16_t button, bool down, Nanoseconds now);

  // The next moment a report may be delivered, or max when none waits.
  Nanoseconds NextReportNs() const;
  // Calls the event routine for the report due by now, if any. Never
  // re-entered: a report that comes due inside the routine waits.
  void DeliverDue(Nanoseconds now);

  bool Installed() const { return installed_; }
  int16_t X() const { return x_; }
  int16_t Y() const { return y_; }
  uint16_t Buttons() const { return buttons_; }
  // Where function 4 last put the pointer, in screen pixels, for a host that
  // can move its own cursor to match.
  bool TakeWarp(int& pixelX, int& pixelY);

 private:
  struct Report {
    uint16_t condition = 0;
    uint16_t buttons = 0;
    int16_t x = 0, y = 0;
  };
  void Clamp();
  // Adds condition bits to the report being gathered, or starts a new one.
  void Gather(uint16_t condition, bool ownReport);

  bool installed_;
  bool cursorShown_ = false;
  int16_t x_ = 0, y_ = 0;
  int16_t minX_ = 0, maxX_ = 639, minY_ = 0, maxY_ = 199;
  int16_t ratioX_ = 8, ratioY_ = 16;
  int remainderX_ = 0, remainderY_ = 0;  // mickeys not yet a whole step
  uint16_t buttons_ = 0;
  uint16_t mask_ = 0;
  EventRoutine routine_;
  std::deque<Report> reports_;  // waiting for the routine, oldest first
  Nanoseconds lastReportNs_ = -kReportIntervalNs;
  bool inRoutine_ = false;
  bool warp_ = false;
};

}  // namespace pc
