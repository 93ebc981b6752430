// libFuzzer target: the input as PULPIT.SCR, through ScreenImage::LoadScreenPicture in the
// desktop mode (10, 376 pixels), once as a plain file and once as an archive member.
// A run-time error report is a correct ending; see entries.hpp for what
// counts as a finding.
#include "entries.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vexil::fuzz::FeedScreenPicture(vexil::fuzz::Bytes(data, size));
  return 0;
}
