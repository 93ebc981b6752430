/*
 * Turns pixel coordinates into plane masks and wrapped 16-bit offsets, then pokes colour bytes
 * through the display window. Shapes first choose planes with the map mask and then write; one
 * byte lands in every selected plane, so a single write can paint up to four neighbouring pixels.
 * DrawLine sorts its end points and hands over to a vertical, horizontal or sloped routine, and
 * outlines and panels are built on it. The geometry is read from the shared VideoMode at each
 * call, so a planar mode must be set first. The map mask also lives on in the adapter between
 * calls, which is why each shape sets its own before writing.
 */
#include "display/draw.hpp"

#include <algorithm>
#include <utility>

#include "display/vgaregs.hpp"
#include "pc/machine.hpp"

namespace vexil {

namespace {
// Coordinates enter the address arithmetic as 16-bit words, as in a
// register: x div 4 is a shift, x mod 4 the low two bits.
constexpr uint16_t Word(int16_t v) { return static_cast<uint16_t>(v); }
constexpr uint16_t Wrap16(uint32_t v) { return static_cast<uint16_t>(v & 0xFFFF); }
constexpr uint8_t PlaneOf(uint16_t x) { return static_cast<uint8_t>(x & 3); }
constexpr uint16_t GroupOf(uint16_t x) { return static_cast<uint16_t>(x >> 2); }
constexpr uint8_t PlaneBit(uint8_t plane) { return static_cast<uint8_t>(1u << plane); }
constexpr uint8_t kAllPlanes = vga::seq::kAllPlanes;

// A horizontal line's end bytes: planes x1 mod 4 .. 3 and 0 .. x2 mod 4.
constexpr uint8_t FromPlane(uint8_t plane) { return static_cast<uint8_t>((0x0F << plane) & 0x0F); }
// The shifted 0x0E covers the planes above the given one, and the complement leaves the rest: for
// plane 1, 0x0E << 1 is 0x1C, whose inverted low four bits are 0x03, planes 0 and 1.
constexpr uint8_t UpToPlane(uint8_t plane) { return static_cast<uint8_t>(~(0x0E << plane) & 0x0F); }
static_assert(FromPlane(0) == 0x0F && FromPlane(3) == 0x08);
static_assert(UpToPlane(0) == 0x01 && UpToPlane(3) == 0x0F);
}  // namespace

Draw::Draw(pc::Machine& machine, VideoMode& video) : machine_(machine), video_(video) {}

// The sum is formed in 32 bits and then cut to 16, so a negative y still steps backwards: with 94
// bytes per line, y = -1 gives 65535 * 94, which wraps to PageOffset - 94.
uint16_t Draw::RowOffset(int16_t y) const {
  const ScreenMetrics& m = video_.Metrics;
  return Wrap16(uint32_t{m.PageOffset} + uint32_t{Word(y)} * m.BytesPerLine);
}

uint16_t Draw::ByteOffset(int16_t x, int16_t y) const {
  return Wrap16(uint32_t{RowOffset(y)} + GroupOf(Word(x)));
}

void Draw::SetMapMask(uint8_t planes) {
  machine_.OutW(vga::port::kSequencerIndex, vga::IndexValue(vga::seq::kMapMask, planes));
}

void Draw::SetReadMap(uint8_t plane) {
  machine_.OutW(vga::port::kGraphicsIndex, vga::IndexValue(vga::gc::kReadMapSelect, plane));
}

// Reaches whichever planes the last SetMapMask selected, so the mask has to be set before this
// call.
void Draw::Write(uint16_t offset, uint8_t colour) {
  machine_.Poke(vga::kWindowSegment, offset, colour);
}

void Draw::PutPixel(int16_t x, int16_t y, uint8_t colour) {
  SetMapMask(PlaneBit(PlaneOf(Word(x))));
  Write(ByteOffset(x, y), colour);
}

void Draw::FillRows(int16_t y1, int16_t y2, uint8_t colour) {
  const uint16_t bytesPerLine = video_.Metrics.BytesPerLine;
  const uint16_t start = Wrap16(uint32_t{Word(y1)} * bytesPerLine);
  const uint16_t rows = Word(static_cast<int16_t>(y2 - y1));
  const uint16_t count = Wrap16(uint32_t{rows} * bytesPerLine);
  SetMapMask(kAllPlanes);
  for (uint32_t i = 0; i < count; ++i) Write(Wrap16(start + i), colour);
}

// The left mask goes by x1 and the right mask by the exclusive x2, while the last byte is that of
// x2 - 1. For x1 = 5, x2 = 11 the bytes are 1 and 2 with masks 0x0E and 0x07: pixels 5 to 7, then
// 8 to 10.
void Draw::FillBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
  if (x2 <= x1 || y2 <= y1) return;
  const uint16_t first = GroupOf(Word(x1));
  const uint16_t last = GroupOf(Word(static_cast<int16_t>(x2 - 1)));
  uint8_t leftMask = LeftEdgeMasks[PlaneOf(Word(x1))];
  const uint8_t rightMask = RightEdgeMasks[PlaneOf(Word(x2))];
  // When both edges fall in one byte, only planes allowed by both masks may be written: x1 = 5, x2
  // = 7 gives 0x0E & 0x07 = 0x06, pixels 5 and 6.
  if (first == last) leftMask &= rightMask;
  for (int y = y1; y < y2; ++y) {
    const uint16_t row = RowOffset(static_cast<int16_t>(y));
    SetMapMask(leftMask);
    Write(Wrap16(uint32_t{row} + first), colour);
    if (last <= first) continue;
    if (last > first + 1) {
      // The mask is set again in every row because the right edge of the row before left it
      // narrowed.
      SetMapMask(kAllPlanes);
      for (uint32_t b = first + 1u; b < last; ++b) Write(Wrap16(row + b), colour);
    }
    SetMapMask(rightMask);
    Write(Wrap16(uint32_t{row} + last), colour);
  }
}

void Draw::DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
  // A single point also takes this branch, so the other two routines can rely on x1 < x2.
  if (x1 == x2) {
    VerticalLine(x1, std::min(y1, y2), std::max(y1, y2), colour);
    return;
  }
  // Every other line runs from left to right.
  if (x2 < x1) {
    // Both coordinates are swapped together to keep the slope. With one fixed direction, ties in
    // the error term fall the same way whichever end the caller names first.
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  if (y1 == y2) {
    HorizontalLine(x1, x2, y1, colour);
  } else {
    SlopedLine(x1, y1, x2, y2, colour);
  }
}

void Draw::VerticalLine(int16_t x, int16_t yTop, int16_t yBottom, uint8_t colour) {
  SetMapMask(PlaneBit(PlaneOf(Word(x))));
  uint16_t offset = ByteOffset(x, yTop);
  // The counter is an int, so the loop still ends when yBottom is 32767, where a 16-bit counter
  // could not pass it.
  for (int y = yTop; y <= yBottom; ++y) {
    Write(offset, colour);
    offset = Wrap16(uint32_t{offset} + video_.Metrics.BytesPerLine);
  }
}

// Unlike FillBox, x2 is included, so the last mask comes from x2 itself: x1 = 5, x2 = 10 writes
// byte 1 under 0x0E and byte 2 under 0x07.
void Draw::HorizontalLine(int16_t x1, int16_t x2, int16_t y, uint8_t colour) {
  const uint16_t row = RowOffset(y);
  const uint16_t first = GroupOf(Word(x1));
  const uint16_t last = GroupOf(Word(x2));
  const uint8_t firstMask = FromPlane(PlaneOf(Word(x1)));
  const uint8_t lastMask = UpToPlane(PlaneOf(Word(x2)));
  if (first == last) {
    SetMapMask(firstMask & lastMask);
    Write(Wrap16(uint32_t{row} + first), colour);
    return;
  }
  SetMapMask(firstMask);
  Write(Wrap16(uint32_t{row} + first), colour);
  if (last > first + 1) {
    SetMapMask(kAllPlanes);
    for (uint32_t b = first + 1u; b < last; ++b) Write(Wrap16(row + b), colour);
  }
  SetMapMask(lastMask);
  Write(Wrap16(uint32_t{row} + last), colour);
}

// Bresenham from (x1, y1), x1 < x2, y1 != y2: x steps by one pixel, y by one
// row towards y2. The error term is a signed 16-bit word; at 0 or above the
// minor coordinate steps too.
void Draw::SlopedLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
  const uint16_t bytesPerLine = video_.Metrics.BytesPerLine;
  const int16_t dx = static_cast<int16_t>(x2 - x1);
  const int16_t dy = static_cast<int16_t>(y2 > y1 ? y2 - y1 : y1 - y2);
  // One row up or down, as a 16-bit offset step.
  const uint16_t rowStep = y2 > y1 ? bytesPerLine : Wrap16(0x10000u - bytesPerLine);
  const bool xMajor = dy <= dx;  // a 45-degree line is x-major
  const int16_t major = xMajor ? dx : dy;
  const int16_t minor = xMajor ? dy : dx;
  const int16_t straightStep = static_cast<int16_t>(2 * minor);
  const int16_t diagonalStep = static_cast<int16_t>(2 * minor - 2 * major);
  // From (0, 0) to (4, 2) the error starts at 0, the straight step is 4 and the diagonal step -4.
  // The error runs 0, -4, 0, -4, 0 and the pixels are (0,0), (1,1), (2,1), (3,2), (4,2).
  int16_t error = static_cast<int16_t>(2 * minor - major);

  uint16_t offset = ByteOffset(x1, y1);
  uint8_t plane = PlaneOf(Word(x1));
  if (xMajor) {
    // Pixels that share a byte and a row go out as one write under their
    // collected map mask.
    uint8_t mask = 0;
    for (int i = 0;; ++i) {
      mask |= PlaneBit(plane);
      // The test sits between collecting the pixel and stepping, so major + 1 pixels are drawn and
      // the end point's mask is left for the write after the loop.
      if (i >= major) break;
      const bool nextRow = error >= 0;
      error = static_cast<int16_t>(error + (nextRow ? diagonalStep : straightStep));
      const bool nextByte = plane == 3;
      // The collected mask belongs to the current offset, so it must go out before the offset
      // moves to another byte or row.
      if (nextRow || nextByte) {
        SetMapMask(mask);
        Write(offset, colour);
        mask = 0;
      }
      plane = static_cast<uint8_t>((plane + 1) & 3);
      if (nextByte) offset = Wrap16(offset + 1u);
      if (nextRow) offset = Wrap16(uint32_t{offset} + rowStep);
    }
    SetMapMask(mask);
    Write(offset, colour);
    return;
  }
  // y-major: one pixel a row; the map mask changes only when x steps.
  SetMapMask(PlaneBit(plane));
  for (int i = 0;; ++i) {
    Write(offset, colour);
    if (i >= major) break;
    offset = Wrap16(uint32_t{offset} + rowStep);
    if (error >= 0) {
      error = static_cast<int16_t>(error + diagonalStep);
      // Leaving plane 3 moves on to plane 0 of the next byte, so the offset has to advance before
      // the plane wraps.
      if (plane == 3) offset = Wrap16(offset + 1u);
      plane = static_cast<uint8_t>((plane + 1) & 3);
      SetMapMask(PlaneBit(plane));
    } else {
      error = static_cast<int16_t>(error + straightStep);
    }
  }
}

void Draw::FrameBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour) {
  DrawLine(x1, y1, x2, y1, colour);
  DrawLine(x1, y1, x1, y2, colour);
  DrawLine(x1, y2, x2, y2, colour);
  DrawLine(x2, y1, x2, y2, colour);
}

// The face goes first because the light edges overwrite its top row and left column. The shadow
// lines start one pixel in, which leaves the corners (x2, y1) and (x1, y2) light.
void Draw::DrawPanel(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t light, uint8_t face,
                     uint8_t shadow) {
  FillBox(x1, y1, x2, y2, face);
  DrawLine(x1, y1, x2, y1, light);
  DrawLine(x1, y1, x1, y2, light);
  DrawLine(static_cast<int16_t>(x1 + 1), y2, x2, y2, shadow);
  DrawLine(x2, static_cast<int16_t>(y1 + 1), x2, y2, shadow);
}

void Draw::SelectPlane(int16_t plane) {
  const uint8_t p = PlaneOf(Word(plane));
  SetMapMask(PlaneBit(p));
  SetReadMap(p);
}

// Reads one plane at a time, starting with the plane of x1. For x1 = 6, x2 = 11 the width of 5
// gives W = 2, and the slices come from planes 2, 3, 0 and 1, the last two starting one byte
// further on.
void Draw::GetImageBlock(int16_t x1, int16_t y1, int16_t x2, int16_t y2, ImageBlock& block) {
  const int16_t widthRoundedUp = static_cast<int16_t>(x2 - x1 + 3);
  const uint8_t groups = static_cast<uint8_t>(widthRoundedUp / 4);
  const uint8_t rows = static_cast<uint8_t>(y2 - y1);
  block.assign(ImageBlockBytes(groups, rows), 0);
  block[0] = groups;
  block[1] = rows;
  const uint16_t bytesPerLine = video_.Metrics.BytesPerLine;
  const uint16_t topLeft = ByteOffset(x1, y1);
  const uint8_t leftPlane = PlaneOf(Word(x1));
  size_t at = 2;
  for (uint8_t k = 0; k < 4; ++k) {
    SetReadMap(static_cast<uint8_t>((leftPlane + k) & 3));
    // Columns right of plane 3 lie in the next byte.
    uint16_t source = Wrap16(topLeft + (leftPlane + k >= 4 ? 1u : 0u));
    for (int row = 0; row < rows; ++row) {
      for (int col = 0; col < groups; ++col) {
        block[at++] = machine_.Peek(vga::kWindowSegment,
                                    Wrap16(uint32_t{source} + static_cast<uint32_t>(col)));
      }
      source = Wrap16(uint32_t{source} + bytesPerLine);
    }
  }
}

// Walks the slices in the order GetImageBlock stored them, but starts at the plane of the new x,
// so no pixel data needs shifting. The size is checked before the header is read, and again before
// the slices are.
void Draw::PutImageBlock(int16_t x, int16_t y, const ImageBlock& block) {
  if (block.size() < 2) return;
  const uint8_t groups = block[0];
  const uint8_t rows = block[1];
  if (block.size() < ImageBlockBytes(groups, rows)) return;
  const uint16_t bytesPerLine = video_.Metrics.BytesPerLine;
  const uint16_t topLeft = ByteOffset(x, y);
  const uint8_t leftPlane = PlaneOf(Word(x));
  size_t at = 2;
  for (uint8_t k = 0; k < 4; ++k) {
    SetMapMask(PlaneBit(static_cast<uint8_t>((leftPlane + k) & 3)));
    uint16_t dest = Wrap16(topLeft + (leftPlane + k >= 4 ? 1u : 0u));
    for (int row = 0; row < rows; ++row) {
      for (int col = 0; col < groups; ++col) {
        Write(Wrap16(uint32_t{dest} + static_cast<uint32_t>(col)), block[at++]);
      }
      dest = Wrap16(uint32_t{dest} + bytesPerLine);
    }
  }
}

}  // namespace vexil
