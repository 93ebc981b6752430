/*
 * Records frames as a looping GIF that stores just the rectangle changed since the previous
 * picture. AddFrame drops unchanged or too early frames, Start sets up the file from the first
 * one, and Emit handles later ones through ChangedRect and MakeImage. A picture waits in held_
 * until the next arrives, because its delay is written before it and is unknown until then;
 * WriteHeld writes it out. Open must come first and Finish last, since Finish writes the final
 * held picture. The first failure stays in error_ and stops further writing.
 */
#include "pc/host/gif_recorder.hpp"

#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace pc {

namespace {

// GIF delays count hundredths of a second.
constexpr Nanoseconds kNsPerCs = 10 * kNsPerMs;
constexpr int kMaxDelayCs = 0xFFFF;  // the field is 16 bits wide

// Colour to palette index, for the few hundred colours of one frame.
class ColourIndex {
 public:
  static constexpr int kMissing = -1;

  ColourIndex() { Clear(); }
  void Clear() {
    keys_.fill(kEmpty);
    used_ = 0;
  }
  int Find(uint32_t colour) const {
    // Probes onward from the hashed slot. The search ends because Insert leaves at least half of
    // the slots empty.
    for (size_t slot = Slot(colour);; slot = (slot + 1) % kSlots) {
      if (keys_[slot] == colour) return values_[slot];
      if (keys_[slot] == kEmpty) return kMissing;
    }
  }
  // Keeps the table at most half full; beyond that, colours go unremembered.
  void Insert(uint32_t colour, uint8_t index) {
    // An unremembered colour is still drawn; MakeImage simply works out its index again at its
    // next run.
    if (used_ >= kSlots / 2) return;
    size_t slot = Slot(colour);
    while (keys_[slot] != kEmpty && keys_[slot] != colour) slot = (slot + 1) % kSlots;
    if (keys_[slot] == kEmpty) ++used_;
    keys_[slot] = colour;
    values_[slot] = index;
  }

 private:
  static constexpr size_t kSlots = 1024;
  static constexpr uint32_t kEmpty = 0xFFFFFFFF;  // never a 0x00RRGGBB colour
  // The product wraps at 32 bits and its top 10 bits give a slot in 0..1023; colour 1 lands in
  // slot 632. The shift has to change along with kSlots.
  static size_t Slot(uint32_t colour) { return (colour * 2654435761u) >> 22; }

  std::array<uint32_t, kSlots> keys_;
  // Left unset by Clear; an entry means something only where keys_ holds a colour.
  std::array<uint8_t, kSlots> values_;
  size_t used_ = 0;
};

// Compares by the sum of squared channel differences, and the lower index wins a tie. For
// 0x404040, black is at 3 * 64 * 64 = 12288 and white at 3 * 191 * 191 = 109443, so black is
// taken.
uint8_t Nearest(const std::vector<uint32_t>& colours, uint32_t c) {
  auto channel = [](uint32_t v, int shift) { return static_cast<int>((v >> shift) & 0xFF); };
  int best = 0;
  long bestDistance = -1;
  for (size_t i = 0; i < colours.size(); ++i) {
    long d = 0;
    for (int shift : {16, 8, 0}) {
      const long delta = channel(colours[i], shift) - channel(c, shift);
      d += delta * delta;
    }
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = static_cast<int>(i);
    }
  }
  return static_cast<uint8_t>(best);
}

// A colour table for giflib: a power of two of entries, padded with black.
ColorMapObject* MakeColourMap(const std::vector<uint32_t>& colours) {
  // Three colours give a table of 4. The map returned is a copy belonging to the caller, who must
  // free it.
  int size = 2;
  while (size < static_cast<int>(colours.size())) size *= 2;
  std::vector<GifColorType> entries(static_cast<size_t>(size), GifColorType{0, 0, 0});
  for (size_t i = 0; i < colours.size(); ++i) {
    entries[i] = GifColorType{static_cast<GifByteType>(colours[i] >> 16),
                              static_cast<GifByteType>(colours[i] >> 8),
                              static_cast<GifByteType>(colours[i])};
  }
  return GifMakeMapObject(size, entries.data());
}

}  // namespace

GifRecorder::~GifRecorder() {
  // Closes the file without writing a picture still held; that is left to Finish.
  if (gif_) EGifCloseFile(gif_, nullptr);
}

bool GifRecorder::Open(const std::filesystem::path& path, const Options& options,
                       std::string& error) {
  // Options are checked before the file is touched, so a refused call does not truncate an
  // existing recording.
  if (options.fps < 1 || options.fps > kMaxFps) {
    error = "the GIF frame rate is 1 to " + std::to_string(kMaxFps) + " frames a second";
    return false;
  }
  if (options.width < 1 || options.height < 1) {
    error = "the GIF needs a canvas";
    return false;
  }
  // Opened here rather than by giflib, which would make the file private
  // to its owner: a GIF is made to be passed around.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = "cannot create " + path.string() + ": " + std::strerror(errno);
    return false;
  }
  int code = 0;
  gif_ = EGifOpenFileHandle(fd, &code);
  if (!gif_) {
    ::close(fd);
    error = "cannot create " + path.string() + ": " + GifErrorString(code);
    return false;
  }
  EGifSetGifVersion(gif_, true);  // delays need GIF89a
  options_ = options;
  // The shortest time between two recorded changes: at 10 frames a second, 100 ms.
  intervalNs_ = kNsPerSecond / options.fps;
  return true;
}

void GifRecorder::Fail(const char* what) {
  // Keeps the first failure, as later ones would only hide the cause.
  if (error_.empty()) error_ = std::string(what) + ": " + GifErrorString(gif_->Error);
}

int GifRecorder::Centiseconds(Nanoseconds t) const {
  // Rounds time since the start, and delays are differences of these values, so rounding errors do
  // not add up. Frames at 33.3, 66.7 and 100 ms fall on 3, 7 and 10, giving delays of 3, 4 and 3.
  return static_cast<int>((t - startNs_ + kNsPerCs / 2) / kNsPerCs);
}

// Finds the source column and row shown at each canvas position. A 320-pixel source on a 640-pixel
// canvas shows column 0 at 0 and 1, and column 319 at 638 and 639. The tables never decrease,
// which the binary searches in Emit rely on.
void GifRecorder::MapFor(int srcW, int srcH) {
  srcX_.resize(static_cast<size_t>(options_.width));
  srcY_.resize(static_cast<size_t>(options_.height));
  for (int x = 0; x < options_.width; ++x)
    srcX_[static_cast<size_t>(x)] = static_cast<int>(int64_t{x} * srcW / options_.width);
  for (int y = 0; y < options_.height; ++y)
    srcY_[static_cast<size_t>(y)] = static_cast<int>(int64_t{y} * srcH / options_.height);
}

void GifRecorder::AddFrame(const FrameBuffer& frame, Nanoseconds now) {
  if (!gif_ || !error_.empty()) return;
  if (frame.width < 1 || frame.height < 1 ||
      frame.pixels.size() < static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height)) {
    return;
  }
  if (!started_) {
    Start(frame, now);
    return;
  }
  const bool sameSize = frame.width == shownW_ && frame.height == shownH_;
  // An equal serial is taken to mean equal content, which saves the pixel comparison.
  if (sameSize && frame.serial == seenSerial_) return;
  // seenSerial_ is left alone here, so the change is not mistaken for one already handled.
  if (now - lastWrittenNs_ < intervalNs_) return;  // looked at again on a later call
  Emit(frame, now);
}

void GifRecorder::Start(const FrameBuffer& frame, Nanoseconds now) {
  started_ = true;
  startNs_ = now;
  MapFor(frame.width, frame.height);
  // global_ is still empty at this point, so MakeImage leaves the picture its own colours, ready
  // to become the global table.
  held_ = MakeImage(frame, 0, 0, options_.width, options_.height, now);
  // The first frame's colours are the global table.
  global_ = std::move(held_.colours);
  held_.colours.clear();
  holding_ = true;
  lastWrittenNs_ = now;
  frameCount_ = 1;
  seenSerial_ = frame.serial;
  shownW_ = frame.width;
  shownH_ = frame.height;
  // Copies just the visible pixels, since the frame's vector may be longer.
  shown_.assign(frame.pixels.begin(),
                frame.pixels.begin() + static_cast<ptrdiff_t>(shownW_) * shownH_);

  ColorMapObject* map = MakeColourMap(global_);
  // The header has to precede the loop extension, and both have to precede the first picture.
  if (EGifPutScreenDesc(gif_, options_.width, options_.height, 8, 0, map) == GIF_ERROR) {
    Fail("writing the GIF header");
  }
  GifFreeMapObject(map);
  // Loop forever (the Netscape application extension, count 0).
  static const GifByteType kLoopApp[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  // Sub-block number 1, then the 16-bit repeat count, low byte first.
  static const GifByteType kLoopForever[] = {1, 0, 0};
  if (error_.empty() &&
      (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
       EGifPutExtensionBlock(gif_, sizeof kLoopApp, kLoopApp) == GIF_ERROR ||
       EGifPutExtensionBlock(gif_, sizeof kLoopForever, kLoopForever) == GIF_ERROR ||
       EGifPutExtensionTrailer(gif_) == GIF_ERROR)) {
    Fail("writing the GIF loop");
  }
}

// Gives the smallest rectangle holding all differences from shown_, with x1 and y1 just past its
// end; false means no difference. Changes at column 10 of row 5 and column 20 of row 7 give
// columns 10 to 21 and rows 5 to 8. A frame of another size counts as changed throughout.
bool GifRecorder::ChangedRect(const FrameBuffer& frame, int& x0, int& y0, int& x1, int& y1) const {
  const int w = frame.width;
  x0 = 0, y0 = 0, x1 = w, y1 = frame.height;
  if (w != shownW_ || frame.height != shownH_) return true;
  auto row = [w](const std::vector<uint32_t>& pixels, int y) {
    return pixels.data() + static_cast<ptrdiff_t>(y) * w;
  };
  const size_t rowBytes = static_cast<size_t>(w) * sizeof(uint32_t);
  while (y0 < y1 && std::memcmp(row(frame.pixels, y0), row(shown_, y0), rowBytes) == 0) ++y0;
  while (y1 > y0 && std::memcmp(row(frame.pixels, y1 - 1), row(shown_, y1 - 1), rowBytes) == 0)
    --y1;
  if (y0 == y1) return false;
  // Starts as an empty span that the rows below widen. Their scans stop at the bounds found so
  // far, so an unchanged row in between alters nothing.
  x0 = w, x1 = 0;
  for (int y = y0; y < y1; ++y) {
    const uint32_t* a = row(frame.pixels, y);
    const uint32_t* b = row(shown_, y);
    int left = 0;
    while (left < x0 && a[left] == b[left]) ++left;
    x0 = std::min(x0, left);
    int right = w;
    while (right > x1 && a[right - 1] == b[right - 1]) --right;
    x1 = std::max(x1, right);
  }
  return x0 < x1;
}

void GifRecorder::Emit(const FrameBuffer& frame, Nanoseconds now) {
  // Set before the comparison, so a new serial with the same pixels is compared once and then
  // skipped by AddFrame.
  seenSerial_ = frame.serial;
  int x0, y0, x1, y1;
  if (!ChangedRect(frame, x0, y0, x1, y1)) return;
  // Must follow ChangedRect, which needs the old size to notice the change. The rectangle then
  // covers the whole frame, so the copy below refills all of shown_.
  if (frame.width != shownW_ || frame.height != shownH_) {
    shownW_ = frame.width;
    shownH_ = frame.height;
    MapFor(shownW_, shownH_);
    shown_.resize(static_cast<size_t>(shownW_) * static_cast<size_t>(shownH_));
  }
  for (int y = y0; y < y1; ++y) {
    const auto at = static_cast<ptrdiff_t>(y) * shownW_;
    std::copy(frame.pixels.begin() + at + x0, frame.pixels.begin() + at + x1,
              shown_.begin() + at + x0);
  }
  // The canvas columns and rows that show the changed ones; a change only
  // in a column the canvas leaves out needs no frame.
  const auto ox0 =
      static_cast<int>(std::lower_bound(srcX_.begin(), srcX_.end(), x0) - srcX_.begin());
  // The first canvas column whose source is at or past x1, which makes it an exclusive end.
  const auto ox1 =
      static_cast<int>(std::lower_bound(srcX_.begin(), srcX_.end(), x1) - srcX_.begin());
  const auto oy0 =
      static_cast<int>(std::lower_bound(srcY_.begin(), srcY_.end(), y0) - srcY_.begin());
  const auto oy1 =
      static_cast<int>(std::lower_bound(srcY_.begin(), srcY_.end(), y1) - srcY_.begin());
  // With 640 source columns on a canvas of 320, the canvas shows the even ones. A change in column
  // 3 alone gives 2 for both bounds and is dropped; one in column 4 gives 2 and 3, so canvas
  // column 2 is redrawn.
  if (ox0 >= ox1 || oy0 >= oy1) return;
  // The held picture's showing time ends now, and it must be written before held_ is replaced.
  WriteHeld(now);
  held_ = MakeImage(frame, ox0, oy0, ox1, oy1, now);
  holding_ = true;
  lastWrittenNs_ = now;
  ++frameCount_;
}

// The canvas rectangle [x0, x1) x [y0, y1) of frame, as colour indices.
GifRecorder::Image GifRecorder::MakeImage(const FrameBuffer& frame, int x0, int y0, int x1, int y1,
                                          Nanoseconds now) {
  Image image;
  image.left = x0;
  image.top = y0;
  image.width = x1 - x0;
  image.height = y1 - y0;
  image.atNs = now;
  image.pixels.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));

  ColourIndex index;
  std::vector<uint32_t>& colours = image.colours;
  // No masked colour has this value, so the first pixel always goes to the lookup. After that,
  // runs of one colour skip it.
  uint32_t lastColour = 0xFFFFFFFF;
  uint8_t lastIndex = 0;
  int lastSrcY = -1;
  for (int y = y0; y < y1; ++y) {
    uint8_t* out = &image.pixels[static_cast<size_t>(y - y0) * static_cast<size_t>(image.width)];
    const int sy = srcY_[static_cast<size_t>(y)];
    // The row above in the image already holds the result. lastSrcY starts at -1, so the first row
    // is never taken for a repeat.
    if (sy == lastSrcY) {  // a repeated scan line
      std::memcpy(out, out - image.width, static_cast<size_t>(image.width));
      continue;
    }
    lastSrcY = sy;
    const uint32_t* src = frame.pixels.data() + static_cast<ptrdiff_t>(sy) * frame.width;
    for (int x = x0; x < x1; ++x) {
      // The mask clears the top byte, so no pixel can equal the table's mark for an empty slot.
      const uint32_t c = src[srcX_[static_cast<size_t>(x)]] & 0xFFFFFF;
      if (c != lastColour) {
        lastColour = c;
        const int found = index.Find(c);
        if (found != ColourIndex::kMissing) {
          lastIndex = static_cast<uint8_t>(found);
        } else {
          // The DAC has 256 entries, so a frame never runs out; should one,
          // its extra colours show as the nearest ones it has.
          lastIndex =
              colours.size() < 256 ? static_cast<uint8_t>(colours.size()) : Nearest(colours, c);
          // Follows the choice of index, because the size before the push is the new colour's
          // index.
          if (colours.size() < 256) colours.push_back(c);
          index.Insert(c, lastIndex);
        }
      }
      *out++ = lastIndex;
    }
  }

  // Drop the frame's own table when the global one has all its colours.
  if (!global_.empty()) {
    ColourIndex globalIndex;
    for (size_t i = 0; i < global_.size(); ++i)
      globalIndex.Insert(global_[i], static_cast<uint8_t>(i));
    std::array<uint8_t, 256> remap{};
    bool all = true;
    // Stops at the first colour the global table lacks; the picture then keeps its own table and
    // its indices unchanged.
    for (size_t i = 0; i < colours.size() && all; ++i) {
      const int g = globalIndex.Find(colours[i]);
      all = g != ColourIndex::kMissing;
      if (all) remap[i] = static_cast<uint8_t>(g);
    }
    if (all) {
      // With picture colours red, black and global colours black, red, remap is 1, 0 and the two
      // indices swap. The emptied colour list tells WriteImage to use the global table.
      for (uint8_t& p : image.pixels) p = remap[p];
      colours.clear();
    }
  }
  return image;
}

void GifRecorder::WriteImage(const Image& image, int delayCs, int transparent) {
  if (!error_.empty()) return;
  GraphicsControlBlock gcb{};
  // The picture stays on the canvas, so later rectangles can cover just part of it and transparent
  // pixels let it show.
  gcb.DisposalMode = DISPOSE_DO_NOT;
  gcb.UserInputFlag = false;
  gcb.DelayTime = delayCs;
  gcb.TransparentColor = transparent;
  GifByteType extension[4];
  const size_t length = EGifGCBToExtension(&gcb, extension);
  // The control block applies to the picture after it, so it must go before the image descriptor.
  if (EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) ==
      GIF_ERROR) {
    Fail("writing a GIF frame");
    return;
  }
  ColorMapObject* map = image.colours.empty() ? nullptr : MakeColourMap(image.colours);
  // giflib 5.2 forgets the previous frame's own table, unfreed, when the
  // next frame has none; let it go here.
  if (!map && gif_->Image.ColorMap) {
    GifFreeMapObject(gif_->Image.ColorMap);
    gif_->Image.ColorMap = nullptr;
  }
  const int put =
      EGifPutImageDesc(gif_, image.left, image.top, image.width, image.height, false, map);
  if (map) GifFreeMapObject(map);
  // Tested after the map is freed, so the failure path does not leak it.
  if (put == GIF_ERROR) {
    Fail("writing a GIF frame");
    return;
  }
  for (int y = 0; y < image.height; ++y) {
    auto* line = const_cast<GifPixelType*>(
        &image.pixels[static_cast<size_t>(y) * static_cast<size_t>(image.width)]);
    if (EGifPutLine(gif_, line, image.width) == GIF_ERROR) {
      Fail("writing a GIF frame");
      return;
    }
  }
}

void GifRecorder::WriteHeld(Nanoseconds untilNs) {
  if (!holding_) return;
  holding_ = false;
  // A difference of rounded times. 20 minutes is 120000 hundredths: this picture gets 65535, and
  // one filler frame below gets the remaining 54465.
  int delayCs = Centiseconds(untilNs) - Centiseconds(held_.atNs);
  WriteImage(held_, std::min(delayCs, kMaxDelayCs), NO_TRANSPARENT_COLOR);
  delayCs -= kMaxDelayCs;
  // A picture that stays longer than one delay can say is carried on by
  // frames of one transparent pixel.
  while (delayCs > 0) {
    Image still;
    still.width = still.height = 1;
    still.pixels = {0};
    // The table needs two entries at least; index 0 is declared transparent, so the filler changes
    // nothing on the canvas.
    still.colours = {0, 0};
    WriteImage(still, std::min(delayCs, kMaxDelayCs), 0);
    ++frameCount_;
    delayCs -= kMaxDelayCs;
  }
}

bool GifRecorder::Finish(const FrameBuffer& last, Nanoseconds endNs, std::string& error) {
  if (!gif_) {
    error = error_.empty() ? "the GIF was never opened" : error_;
    return false;
  }
  if (error_.empty()) {
    const bool usable =
        last.width > 0 && last.height > 0 &&
        last.pixels.size() >= static_cast<size_t>(last.width) * static_cast<size_t>(last.height);
    // Without any earlier frame, the file still gets one picture: the last frame if usable,
    // otherwise one black pixel stretched over the canvas.
    if (!started_) {
      FrameBuffer black;
      black.width = black.height = 1;
      black.pixels = {0};
      Start(usable ? last : black, endNs);
    } else if (usable) {
      // Gives the picture before it at least one interval. If one was written at 950 ms and
      // recording ends at 1000 with an interval of 100, a changed last frame goes in at 1050.
      Emit(last, std::max(endNs, lastWrittenNs_ + intervalNs_));
    }
    // Computed anew because Emit may have moved lastWrittenNs_: in the same example, the last
    // picture is held until 1150 ms.
    WriteHeld(std::max(endNs, lastWrittenNs_ + intervalNs_));
  }
  int code = 0;
  if (EGifCloseFile(gif_, &code) == GIF_ERROR && error_.empty()) {
    error_ = std::string("closing the GIF: ") + GifErrorString(code);
  }
  // Keeps the destructor from closing it again, and makes later AddFrame calls return at once.
  gif_ = nullptr;
  error = error_;
  return error_.empty();
}

}  // namespace pc
