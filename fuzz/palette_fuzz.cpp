// libFuzzer target: the input as fuzz.pal (JASC-PAL or plain), shown by
// RawPicture::ShowRawPicture with a 4 x 4 fuzz.raw beside it.
// A run-time error report is a correct ending; see entries.hpp for what
// counts as a finding.
#include "entries.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vexil::fuzz::FeedPalette(vexil::fuzz::Bytes(data, size));
  return 0;
}
