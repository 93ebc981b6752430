#pragma once
// Files a run can leave behind: screenshots and recorded sound.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pc/vga/frame.hpp"

namespace pc {

// An 8-bit RGB PNG of the frame, one image pixel per pixel of the mode.
bool WritePng(const std::filesystem::path& path, const FrameBuffer& frame, std::string& error);

// A 16-bit mono PCM WAV file written as the samples arrive; the header's
// sizes are filled in on Close.
class WavWriter {
 public:
  bool Open(const std::filesystem::path& path, int rateHz);
  void Append(const int16_t* samples, size_t count);
  bool Close();
  bool IsOpen() const { return out_.is_open(); }
  int RateHz() const { return rateHz_; }
  uint64_t SampleCount() const { return samples_; }

 private:
  std::ofstream out_;
  int rateHz_ = 0;
  uint64_t samples_ = 0;
};

}  // namespace pc
