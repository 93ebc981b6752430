// libFuzzer target: the input as hypn.mod, through ModulePlayer::ModInit and ModSetup,
// then a few thousand samples of Render and ModStop.
// A run-time error report is a correct ending; see entries.hpp for what
// counts as a finding.
#include "entries.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vexil::fuzz::FeedModule(vexil::fuzz::Bytes(data, size));
  return 0;
}
