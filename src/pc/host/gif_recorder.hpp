#pragma once
// An animated GIF of what a run showed, to pass around.
//
// The picture: one fixed 4:3 canvas (640x480 unless asked otherwise) that
// every mode fills the way it fills the monitor, 720x400 text as well as
// the 376x308 desktop or a 320x400 graphics frame. Each canvas pixel shows
// the nearest pixel of the mode (the column and row that start at or before
// it), so no colour appears that the DAC did not show, and a frame never
// needs more than 256 colours. Text mode loses exactly the ninth column of
// every character cell on the way to 640 columns.
//
// The frames: one only where the picture changed, at most one every 1/fps
// second; each is cropped to the rectangle that changed and keeps the
// rest of the canvas. Its delay runs until the next change, in 1/100 s
// rounded on the run's clock, so the delays add up to the length of the run.
// A frame's colours come from the first frame's (global) colour table when
// they are all in it, otherwise from a table of its own holding only the
// colours of its rectangle. The file loops forever.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "pc/clock.hpp"
#include "pc/vga/frame.hpp"

struct GifFileType;

namespace pc {

class GifRecorder {
 public:
  static constexpr int kDefaultFps = 25;
  static constexpr int kMaxFps = 50;

  struct Options {
    int fps = kDefaultFps;  // 1..kMaxFps
    int width = 640;        // the canvas
    int height = 480;
  };

  GifRecorder() = default;
  ~GifRecorder();
  GifRecorder(const GifRecorder&) = delete;
  GifRecorder& operator=(const GifRecorder&) = delete;

  // Creates the file; false, with the reason, when it cannot.
  bool Open(const std::filesystem::path& path, const Options& options, std::string& error);
  bool IsOpen() const { return gif_ != nullptr; }

  // Give it every frame the adapter composes, changed or not, in time order:
  // a change that comes too soon after the last frame written is picked up
  // by the first call after the frame interval has passed.
  void AddFrame(const FrameBuffer& frame, Nanoseconds now);

  // Ends the file with `last`, the picture the run left (it is written if
  // it differs, as soon after the last frame as the rate allows); the last
  // frame lasts until endNs, and for at least one frame interval. False,
  // with the reason, when writing failed at any point.
  bool Finish(const FrameBuffer& last, Nanoseconds endNs, std::string& error);

  // GIF frames written so far (the one held back for its delay included).
  int FrameCount() const { return frameCount_; }

 private:
  struct Image {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<uint8_t> pixels;    // colour indices, row after row
    std::vector<uint32_t> colours;  // its own colour table; empty: the global one
    Nanoseconds atNs = 0;
  };

  void Start(const FrameBuffer& frame, Nanoseconds now);
  void Emit(const FrameBuffer& frame, Nanoseconds now);
  void MapFor(int srcW, int srcH);
  bool ChangedRect(const FrameBuffer& frame, int& x0, int& y0, int& x1, int& y1) const;
  Image MakeImage(const FrameBuffer& frame, int x0, int y0, int x1, int y1, Nanoseconds now);
  void WriteHeld(Nanoseconds untilNs);
  void WriteImage(const Image& image, int delayCs, int transparent);
  int Centiseconds(Nanoseconds t) const;
  void Fail(const char* what);

  GifFileType* gif_ = nullptr;
  Options options_;
  Nanoseconds intervalNs_ = 0;
  std::string error_;

  bool started_ = false;
  Nanoseconds startNs_ = 0;
  Nanoseconds lastWrittenNs_ = 0;  // when the held image shows
  uint64_t seenSerial_ = 0;

  // The source picture as of the last frame written.
  int shownW_ = 0, shownH_ = 0;
  std::vector<uint32_t> shown_;
  // Source column and row of every canvas column and row.
  std::vector<int> srcX_, srcY_;

  std::vector<uint32_t> global_;  // the global colour table
  Image held_;                    // written once its delay is known
  bool holding_ = false;
  int frameCount_ = 0;
};

}  // namespace pc
