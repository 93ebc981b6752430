// libFuzzer target: RawPicture::DrawRawPicture in the desktop mode; bytes 0..5 are
// W-1, H-1 (low five bits each) and x, y (signed 16-bit), the rest is the RAW file.
// A run-time error report is a correct ending; see entries.hpp for what
// counts as a finding.
#include "entries.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vexil::fuzz::FeedRawPicture(vexil::fuzz::Bytes(data, size));
  return 0;
}
