#pragma once
// Enlarges a frame to the size it is shown at, "sharp bilinear": as if the
// picture were first enlarged by whole factors with square pixels and only
// the last, fractional step were smoothed. Only the output rows that show a
// changed source row are redrawn.
#include <cstdint>
#include <vector>

#include "pc/vga/frame.hpp"

namespace pc {

class FrameScaler {
 public:
  // Prepares the maps for a source of srcW x srcH shown at dstW x dstH.
  void Configure(int srcW, int srcH, int dstW, int dstH);
  bool ConfiguredFor(int srcW, int srcH, int dstW, int dstH) const {
    return srcW == srcW_ && srcH == srcH_ && dstW == dstW_ && dstH == dstH_;
  }

  // Output rows [first, last) that show source rows [srcFirst, srcLast).
  void OutputRowsFor(int srcFirst, int srcLast, int& first, int& last) const;

  // Writes output rows [first, last) of frame into dst (0x00RRGGBB pixels,
  // `pitch` pixels from one row to the next, row 0 at dst).
  void Scale(const FrameBuffer& frame, int first, int last, uint32_t* dst, int pitch);

 private:
  struct Tap {
    int a = 0, b = 0;      // source index of the two neighbours
    uint32_t weight = 0;   // share of b, 0..256
  };
  static std::vector<Tap> MakeTaps(int src, int dst);
  const uint32_t* ScaledRow(const FrameBuffer& frame, int srcRow);

  int srcW_ = 0, srcH_ = 0, dstW_ = 0, dstH_ = 0;
  std::vector<Tap> columns_, rows_;
  std::vector<uint32_t> rowCache_;   // horizontally scaled source rows
  std::vector<int> cachedRow_;       // which source row each cache slot holds
};

}  // namespace pc
