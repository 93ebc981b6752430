#pragma once
// Mouse: the desktop's own mouse pointer in the planar modes. The driver's
// cursor stays off; PointerEventHandler, which the driver calls on every
// movement and left or right button change, records the position and the
// buttons and, while the pointer is shown, moves the drawn arrow: it puts
// back the pixels it covered from a save area in off-screen display memory,
// saves the pixels at the new place and draws the arrow there in one colour.
//
// The save area holds 14 rows of 3 bytes in each plane (12 x 14 pixels) and
// is copied through the latches, four pixels per byte. The arrow is drawn
// with the sequencer's map mask from four copies of the bitmap prepared for
// the four pixel offsets within a planar byte.
//
// Driver coordinates count half pixels horizontally, rows vertically.
//
// The handler reprograms the map mask and the bit mask whenever it draws, so
// every other drawing into display memory happens between HidePointer and
// ShowPointer.
#include <array>
#include <cstdint>

#include "display/vidmode.hpp"

namespace pc {
class Machine;
}

namespace vexil {

inline constexpr int kPointerRows = 14;
// Planar bytes a pointer row can touch: 8 pixels starting anywhere in a byte.
inline constexpr int kPointerRowBytes = 3;

// One byte per row from the top; bit 0 is the leftmost pixel. A set bit is
// drawn in the pointer colour, a clear bit leaves the screen alone.
using PointerBitmap = std::array<uint8_t, kPointerRows>;

// clang-format off
inline constexpr PointerBitmap ArrowPointer = {
    0x01,  // #.......
    0x03,  // ##......
    0x07,  // ###.....
    0x0F,  // ####....
    0x1F,  // #####...
    0x3F,  // ######..
    0x7F,  // #######.
    0xFF,  // ########
    0xFF,  // ########
    0x1C,  // ..###...
    0x3C,  // ..####..
    0x7C,  // ..#####.
    0x00,  // ........
    0x00,  // ........
};
// clang-format on

// Map masks of one bitmap row for a hot spot at x mod 4 = shift: one per
// planar byte from x div 4 on; bit p of mask j enables the pixel
// 4 (x div 4) + 4 j + p.
using PointerRowMasks = std::array<uint8_t, kPointerRowBytes>;
using PointerShiftMasks = std::array<std::array<PointerRowMasks, kPointerRows>, 4>;

constexpr PointerShiftMasks ShiftPointerMasks(const PointerBitmap& bitmap) {
  PointerShiftMasks masks{};
  for (int shift = 0; shift < 4; ++shift) {
    for (int row = 0; row < kPointerRows; ++row) {
      const auto v = static_cast<uint16_t>(bitmap[row] << shift);
      masks[shift][row] = {static_cast<uint8_t>(v & 0x0F), static_cast<uint8_t>((v & 0xFF) >> 4),
                           static_cast<uint8_t>(v >> 8)};
    }
  }
  return masks;
}

class Mouse {
 public:
  // Bytes MouseInit takes from the top of the off-screen memory; the save
  // area uses the first 14 x 3 of them.
  static constexpr uint16_t kSaveAreaReserve = 43;
  static constexpr int kSaveAreaBytes = kPointerRows * kPointerRowBytes;

  Mouse(pc::Machine& machine, VideoMode& video);
  // Unhooks the event routine from the driver, without drawing.
  ~Mouse();
  Mouse(const Mouse&) = delete;
  Mouse& operator=(const Mouse&) = delete;

  // Start-up, after DisplayInit: not installed, hidden, and the save area
  // taken from below OffscreenTop. No driver call.
  void MouseInit();

  // Resets the driver and installs the event routine, once the desktop mode
  // is set (the ranges come from Width and Height). Without a driver nothing
  // changes. Leaves the pointer hidden at (1, 1).
  void InitPointer();
  // Stores the colour and prepares the shifted masks; only while installed.
  // Called while the pointer is hidden.
  void SetPointerShape(const PointerBitmap& bitmap, uint8_t colour);
  // The hot spot then moves within x1 / 2 (rounded up) .. x2 - 7 and
  // y1 .. y2: the left bound goes to the driver as it is, the right one
  // doubled for the 8-pixel-wide pointer ending at x2.
  void SetPointerLimits(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
  // Moves the driver's position; PointerX, PointerY and the drawn pointer
  // follow at the next event.
  void MovePointer(int16_t x, int16_t y);
  // A flag, not a counter: one ShowPointer undoes any number of HidePointer.
  void HidePointer();
  void ShowPointer();
  bool PointerHidden() const { return hidden_ != 0; }
  // Both corners inclusive; the position is compared unsigned, the bounds
  // signed, so a negative bound lies below every position.
  bool PointerIn(int16_t x1, int16_t y1, int16_t x2, int16_t y2) const;
  // Hides the pointer and stops the driver's calls. The driver is not reset.
  void MouseDone();

  // The driver's event routine. The condition bits are not used; an odd
  // horizontal coordinate changes only MouseButtons.
  void PointerEventHandler(uint16_t condition, uint16_t buttons, uint16_t x, uint16_t y);

  // Written by PointerEventHandler only; MouseEventPending is cleared by
  // its readers.
  uint16_t PointerX = 0;
  uint16_t PointerY = 0;
  uint16_t MouseButtons = 0;  // bit 0 left, bit 1 right, bit 2 middle
  uint8_t MouseEventPending = 0;

 private:
  // Hot spot and page a save area was taken from.
  struct Place {
    uint16_t page = 0;
    uint16_t x = 0;
    uint16_t y = 0;
  };

  uint16_t ScreenOffset(const Place& at, int row, int byte) const;
  uint16_t SaveOffset(int row, int byte) const;
  void SaveUnder(const Place& at);
  void RestoreUnder(const Place& at);
  void DrawPointer(const Place& at);
  void WaitRetraceStart();
  void WaitWhileBusy();
  void SetMapMask(uint8_t planes);
  void SetBitMask(uint8_t bits);

  pc::Machine& machine_;
  VideoMode& video_;
  uint8_t installed_ = 0;
  uint8_t hidden_ = 1;
  uint8_t busy_ = 0;
  uint8_t colour_ = 0;
  Place saved_;
  uint16_t saveArea_ = 0;  // PointerSaveArea: the same offset in every plane
  PointerShiftMasks masks_{};
};

}  // namespace vexil
