// libFuzzer target: the input as the text of a headless recorder script, through
// pc::ParseScript.
// A run-time error report is a correct ending; see entries.hpp for what
// counts as a finding.
#include "entries.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vexil::fuzz::FeedScript(vexil::fuzz::Bytes(data, size));
  return 0;
}
