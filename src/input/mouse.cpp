#include "input/mouse.hpp"

#include <algorithm>

#include "display/vgaregs.hpp"
#include "pc/machine.hpp"

namespace vexil {

namespace {
// Graphics controller 08h: 00h makes a write store the four latches, FFh
// makes it a plain write.
constexpr uint8_t kBitMaskIndex = 0x08;
constexpr uint8_t kLatchesOnly = 0x00;
constexpr uint8_t kPlainWrites = 0xFF;

// Driver set-up: the events the handler wants (movement, left and right
// pressed and released) and 4 mickeys per 8 pixels both ways.
constexpr uint16_t kEventMask = 0x1F;
constexpr int16_t kMickeysPer8Pixels = 4;

// The pointer's width in pixels: the hot spot keeps this far from the right.
constexpr int16_t kPointerWidth = 8;

constexpr uint16_t Wrap16(uint32_t v) { return static_cast<uint16_t>(v & 0xFFFF); }

// A full arrow row at x mod 4 = 3 puts one pixel in its first byte, four in
// the next and three in the third; the arrow's last rows enable no plane.
static_assert(ShiftPointerMasks(ArrowPointer)[3][7] == PointerRowMasks{0x08, 0x0F, 0x07});
static_assert(ShiftPointerMasks(ArrowPointer)[0][0] == PointerRowMasks{0x01, 0x00, 0x00});
static_assert(ShiftPointerMasks(ArrowPointer)[2][13] == PointerRowMasks{0x00, 0x00, 0x00});
}  // namespace

Mouse::Mouse(pc::Machine& machine, VideoMode& video) : machine_(machine), video_(video) {}

Mouse::~Mouse() {
  // The driver must not call into a module that is gone.
  if (installed_) machine_.mouse().SetEventRoutine(0, nullptr);
}

void Mouse::MouseInit() {
  installed_ = 0;
  hidden_ = 1;
  busy_ = 0;
  video_.OffscreenTop = static_cast<uint16_t>(video_.OffscreenTop - kSaveAreaReserve);
  saveArea_ = video_.OffscreenTop;
}

void Mouse::InitPointer() {
  if (installed_) return;
  pc::MouseDriver& driver = machine_.mouse();
  uint16_t buttons = 0;
  if (driver.Reset(buttons) == 0) return;
  driver.HideCursor();
  const ScreenMetrics& m = video_.Metrics;
  driver.SetHorizontalRange(0, static_cast<int16_t>(2 * (m.Width - kPointerWidth)));
  driver.SetVerticalRange(0, static_cast<int16_t>(m.Height));
  driver.SetMickeyRatio(kMickeysPer8Pixels, kMickeysPer8Pixels);
  driver.SetEventRoutine(kEventMask,
                         [this](uint16_t condition, uint16_t b, uint16_t x, uint16_t y) {
                           PointerEventHandler(condition, b, x, y);
                         });
  installed_ = 1;
  hidden_ = 1;
  PointerX = 1;
  PointerY = 1;
}

void Mouse::SetPointerShape(const PointerBitmap& bitmap, uint8_t colour) {
  if (!installed_) return;
  colour_ = colour;
  masks_ = ShiftPointerMasks(bitmap);
}

void Mouse::SetPointerLimits(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  pc::MouseDriver& driver = machine_.mouse();
  driver.SetHorizontalRange(x1, static_cast<int16_t>(2 * (x2 - (kPointerWidth - 1))));
  driver.SetVerticalRange(y1, y2);
}

void Mouse::MovePointer(int16_t x, int16_t y) {
  machine_.mouse().SetPosition(static_cast<int16_t>(2 * x), y);
}

void Mouse::WaitWhileBusy() {
  while (busy_) machine_.Idle();
}

void Mouse::HidePointer() {
  if (!installed_ || hidden_) return;
  WaitWhileBusy();
  hidden_ = 1;  // from here on an event only records the position
  RestoreUnder(saved_);
}

void Mouse::ShowPointer() {
  if (!installed_ || !hidden_) return;
  WaitWhileBusy();
  saved_ = {video_.Metrics.PageOffset, PointerX, PointerY};
  SaveUnder(saved_);
  DrawPointer(saved_);
  hidden_ = 0;  // only now may an event move what was drawn
}

bool Mouse::PointerIn(int16_t x1, int16_t y1, int16_t x2, int16_t y2) const {
  const int32_t x = PointerX;
  const int32_t y = PointerY;
  return x1 <= x && x <= x2 && y1 <= y && y <= y2;
}

void Mouse::MouseDone() {
  if (!installed_) return;
  HidePointer();
  machine_.mouse().SetEventRoutine(0, nullptr);
  installed_ = 0;
}

void Mouse::PointerEventHandler(uint16_t /*condition*/, uint16_t buttons, uint16_t x, uint16_t y) {
  busy_ = 1;
  MouseButtons = buttons;
  if ((x & 1) == 0) {
    PointerX = static_cast<uint16_t>(x >> 1);
    PointerY = y;
    MouseEventPending = 1;
    if (!hidden_) {
      WaitRetraceStart();
      RestoreUnder(saved_);
      saved_ = {video_.Metrics.PageOffset, PointerX, PointerY};
      SaveUnder(saved_);
      DrawPointer(saved_);
    }
  }
  busy_ = 0;
}

void Mouse::WaitRetraceStart() {
  // The end of a retrace under way first, then the start of the next one.
  while (machine_.In(vga::port::kInputStatus1) & vga::status::kVerticalRetrace) {
  }
  while (!(machine_.In(vga::port::kInputStatus1) & vga::status::kVerticalRetrace)) {
  }
}

void Mouse::SetMapMask(uint8_t planes) {
  machine_.OutW(vga::port::kSequencerIndex, vga::IndexValue(vga::seq::kMapMask, planes));
}

void Mouse::SetBitMask(uint8_t bits) {
  machine_.OutW(vga::port::kGraphicsIndex, vga::IndexValue(kBitMaskIndex, bits));
}

uint16_t Mouse::ScreenOffset(const Place& at, int row, int byte) const {
  const uint32_t line = Wrap16(uint32_t{at.y} + static_cast<uint32_t>(row));
  return Wrap16(at.page + line * video_.Metrics.BytesPerLine + (at.x >> 2) +
                static_cast<uint32_t>(byte));
}

uint16_t Mouse::SaveOffset(int row, int byte) const {
  return Wrap16(saveArea_ + static_cast<uint32_t>(kPointerRowBytes * row + byte));
}

void Mouse::SaveUnder(const Place& at) {
  SetBitMask(kLatchesOnly);
  SetMapMask(vga::seq::kAllPlanes);
  for (int r = 0; r < kPointerRows; ++r) {
    for (int j = 0; j < kPointerRowBytes; ++j) {
      const uint8_t latched = machine_.Peek(vga::kWindowSegment, ScreenOffset(at, r, j));
      machine_.Poke(vga::kWindowSegment, SaveOffset(r, j), latched);
    }
  }
  SetBitMask(kPlainWrites);
}

void Mouse::RestoreUnder(const Place& at) {
  SetBitMask(kLatchesOnly);
  SetMapMask(vga::seq::kAllPlanes);
  for (int r = 0; r < kPointerRows; ++r) {
    for (int j = 0; j < kPointerRowBytes; ++j) {
      const uint8_t latched = machine_.Peek(vga::kWindowSegment, SaveOffset(r, j));
      machine_.Poke(vga::kWindowSegment, ScreenOffset(at, r, j), latched);
    }
  }
  SetBitMask(kPlainWrites);
}

void Mouse::DrawPointer(const Place& at) {
  // Rows down to Height, one past the last visible row, and no further.
  const int height = video_.Metrics.Height;
  const int rows = at.y > height ? 0 : std::min(kPointerRows, height - at.y + 1);
  const PointerShiftMasks::value_type& shifted = masks_[at.x & 3];
  for (int r = 0; r < rows; ++r) {
    for (int j = 0; j < kPointerRowBytes; ++j) {
      SetMapMask(shifted[r][j]);
      machine_.Poke(vga::kWindowSegment, ScreenOffset(at, r, j), colour_);
    }
  }
}

}  // namespace vexil
