#pragma once
// A picture as the adapter scanned it out: one pixel per dot of the mode,
// one row per scan line, shown on a 4:3 monitor.
#include <cstdint>
#include <vector>

namespace pc {

struct FrameBuffer {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;  // 0x00RRGGBB, row after row
  uint64_t serial = 0;           // grows by one whenever the picture changes
  // The rows [changedFirstRow, changedLastRow) hold every pixel that differs
  // from the frame of serial - 1.
  int changedFirstRow = 0;
  int changedLastRow = 0;
  double refreshHz = 0;
};

}  // namespace pc
