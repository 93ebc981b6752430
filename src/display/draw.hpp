#pragma once
// Draw: the primitives that draw into the planar display memory of the
// current tweaked mode: pixels, whole rows, filled boxes, lines, outlines,
// bevelled panels, and saving and restoring a screen rectangle.
//
// Pixel (x, y) is the byte PageOffset + y * BytesPerLine + x div 4 of plane
// x mod 4; its map mask is 1 shifted left by x mod 4. Every primitive but
// FillRows adds PageOffset. Offsets are 16-bit and wrap at 64 KB as on the
// card. Coordinates are 16-bit signed; nothing clips: callers keep every
// pixel inside the logical screen. Each primitive sets the map mask (and the
// read map where it reads) it needs and leaves it so.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "display/vidmode.hpp"

namespace pc {
class Machine;
}

namespace vexil {

// Map masks of a row's first byte, by x1 mod 4: the planes from x1's up to 3.
inline constexpr std::array<uint8_t, 4> LeftEdgeMasks = {0x0F, 0x0E, 0x0C, 0x08};
// Map masks of a row's last byte, by x2 mod 4 of an exclusive right edge x2:
// the planes from 0 up to that of x2 - 1.
inline constexpr std::array<uint8_t, 4> RightEdgeMasks = {0x0F, 0x01, 0x03, 0x07};

// A saved screen rectangle in planar order:
//   byte 0   W, groups of four pixels per row (1..255)
//   byte 1   H, rows (1..255)
//   then four slices of W x H bytes; slice k holds, row after row from the
//   top, the pixels at columns x + k, x + k + 4, ..., x + k + 4 (W - 1) of
//   the block's left column x.
// Slice 0 is always the left column, whatever plane it lies in, so a block
// can be put back at any x. 2 + 4 W H bytes.
using ImageBlock = std::vector<uint8_t>;

inline constexpr std::size_t ImageBlockBytes(uint8_t groups, uint8_t rows) {
  return 2 + 4 * std::size_t{groups} * rows;
}

class Draw {
 public:
  Draw(pc::Machine& machine, VideoMode& video);
  Draw(const Draw&) = delete;
  Draw& operator=(const Draw&) = delete;

  void PutPixel(int16_t x, int16_t y, uint8_t colour);
  // Rows y1 .. y2 - 1, whole logical lines in all planes, addressed from
  // offset 0 (no PageOffset). The caller keeps y1 <= y2.
  void FillRows(int16_t y1, int16_t y2, uint8_t colour);
  // Columns x1 .. x2 - 1 of rows y1 .. y2 - 1; nothing when either range
  // is empty.
  void FillBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);
  // Both end points included; the same pixels whichever end comes first.
  void DrawLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);
  // The outline of x1..x2 by y1..y2, corners included.
  void FrameBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);
  // A face of x1..x2 - 1 by y1..y2 - 1, light top and left edges (with the
  // corners (x2, y1) and (x1, y2)), shadow bottom and right edges.
  void DrawPanel(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t light, uint8_t face,
                 uint8_t shadow);
  // Map mask and read map to plane mod 4.
  void SelectPlane(int16_t plane);
  // Saves rows y1 .. y2 - 1 of columns x1 .. x1 + 4 W - 1, W = (x2 - x1 + 3)
  // div 4: the width widened to whole groups of four. The block is resized
  // to 2 + 4 W H bytes. The caller keeps W and H within 1..255.
  void GetImageBlock(int16_t x1, int16_t y1, int16_t x2, int16_t y2, ImageBlock& block);
  // Draws block with its top-left pixel at (x, y). A block shorter than
  // its W and H say draws nothing.
  void PutImageBlock(int16_t x, int16_t y, const ImageBlock& block);

 private:
  // Offset of byte x div 4 of row y, from the page's top-left byte.
  uint16_t ByteOffset(int16_t x, int16_t y) const;
  uint16_t RowOffset(int16_t y) const;
  void SetMapMask(uint8_t planes);
  void SetReadMap(uint8_t plane);
  void Write(uint16_t offset, uint8_t colour);
  void VerticalLine(int16_t x, int16_t yTop, int16_t yBottom, uint8_t colour);
  void HorizontalLine(int16_t x1, int16_t x2, int16_t y, uint8_t colour);
  void SlopedLine(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t colour);

  pc::Machine& machine_;
  VideoMode& video_;
};

}  // namespace vexil
