/*
 * Resamples a frame through tables worked out once per pair of sizes: for each output column and
 * row, which two source pixels to mix and in what share. Scale walks the wanted output rows,
 * fetches source rows already scaled in width from a cache, and mixes two of them in height.
 * Configure has to run before rows are mapped or drawn, and again when a size changes.
 */
#include "pc/host/scaler.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace pc {

namespace {
// Red and blue share one multiplication: 255 * 256 fits in 16 bits, so blue cannot spill into red.
// The weight w must not exceed 256.
uint32_t Blend(uint32_t p, uint32_t q, uint32_t w) {
  if (w == 0 || p == q) return p;
  const uint32_t iw = 256 - w;
  const uint32_t rb = (((p & 0xFF00FF) * iw + (q & 0xFF00FF) * w) >> 8) & 0xFF00FF;
  const uint32_t g = (((p & 0x00FF00) * iw + (q & 0x00FF00) * w) >> 8) & 0x00FF00;
  return rb | g;
}
}  // namespace

// For 200 rows shown on 720, k is 3 and the enlarged picture has 600 rows. Output row 3 lands at
// 3.5 * 600 / 720 - 0.5 = 2.42, between enlarged rows 2 and 3, so it mixes source rows 0 and 1
// with weight 107. Output row 0 lies wholly in source row 0 and stays sharp.
std::vector<FrameScaler::Tap> FrameScaler::MakeTaps(int src, int dst) {
  std::vector<Tap> taps(static_cast<size_t>(std::max(dst, 0)));
  if (src <= 0 || dst <= 0) return taps;
  const int k = std::max(1, dst / src);  // the whole-number enlargement
  const double texels = static_cast<double>(k) * src;
  for (int x = 0; x < dst; ++x) {
    double u = (x + 0.5) * texels / dst - 0.5;
    u = std::clamp(u, 0.0, texels - 1);
    const int i0 = static_cast<int>(std::floor(u));
    const int i1 = std::min(i0 + 1, static_cast<int>(texels) - 1);
    Tap t;
    t.a = i0 / k;
    t.b = i1 / k;
    t.weight = t.a == t.b ? 0 : static_cast<uint32_t>(std::lround((u - i0) * 256));
    // A share that rounds up to 256 is all b, so it becomes a plain tap that needs no mixing.
    if (t.weight >= 256) {
      t.a = t.b;
      t.weight = 0;
    }
    taps[static_cast<size_t>(x)] = t;
  }
  return taps;
}

void FrameScaler::Configure(int srcW, int srcH, int dstW, int dstH) {
  srcW_ = srcW;
  srcH_ = srcH;
  dstW_ = dstW;
  dstH_ = dstH;
  columns_ = MakeTaps(srcW, dstW);
  rows_ = MakeTaps(srcH, dstH);
  rowCache_.assign(static_cast<size_t>(std::max(dstW, 0)) * std::max(srcH, 0), 0);
  cachedRow_.assign(static_cast<size_t>(std::max(srcH, 0)), -1);
}

// The touching rows widen one range; if none touch, first is still dstH_ and the result becomes
// the empty 0, 0.
void FrameScaler::OutputRowsFor(int srcFirst, int srcLast, int& first, int& last) const {
  first = dstH_;
  last = 0;
  for (int y = 0; y < dstH_; ++y) {
    const Tap& t = rows_[static_cast<size_t>(y)];
    const bool touches = (t.a >= srcFirst && t.a < srcLast) || (t.weight && t.b >= srcFirst && t.b < srcLast);
    if (touches) {
      first = std::min(first, y);
      last = y + 1;
    }
  }
  if (first > last) first = last = 0;
}

// Every source row has its own slot, so the pointers to two rows stay valid side by side.
const uint32_t* FrameScaler::ScaledRow(const FrameBuffer& frame, int srcRow) {
  uint32_t* out = &rowCache_[static_cast<size_t>(srcRow) * dstW_];
  if (cachedRow_[static_cast<size_t>(srcRow)] == srcRow) return out;
  const uint32_t* in = &frame.pixels[static_cast<size_t>(srcRow) * srcW_];
  for (int x = 0; x < dstW_; ++x) {
    const Tap& t = columns_[static_cast<size_t>(x)];
    out[x] = Blend(in[t.a], in[t.b], t.weight);
  }
  cachedRow_[static_cast<size_t>(srcRow)] = srcRow;
  return out;
}

void FrameScaler::Scale(const FrameBuffer& frame, int first, int last, uint32_t* dst, int pitch) {
  // The taps would index wrongly into a frame of another size, so such a frame leaves dst
  // untouched.
  if (frame.width != srcW_ || frame.height != srcH_ ||
      frame.pixels.size() < static_cast<size_t>(srcW_) * static_cast<size_t>(srcH_)) {
    return;
  }
  std::fill(cachedRow_.begin(), cachedRow_.end(), -1);  // the frame is new
  first = std::clamp(first, 0, dstH_);
  last = std::clamp(last, first, dstH_);
  for (int y = first; y < last; ++y) {
    const Tap& t = rows_[static_cast<size_t>(y)];
    uint32_t* out = dst + static_cast<ptrdiff_t>(y) * pitch;
    const uint32_t* a = ScaledRow(frame, t.a);
    if (t.weight == 0) {
      std::memcpy(out, a, static_cast<size_t>(dstW_) * sizeof(uint32_t));
      continue;
    }
    const uint32_t* b = ScaledRow(frame, t.b);
    for (int x = 0; x < dstW_; ++x) out[x] = Blend(a[x], b[x], t.weight);
  }
}

}  // namespace pc
