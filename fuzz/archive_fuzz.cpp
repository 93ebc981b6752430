// libFuzzer target: the input as vexil97.dat, through ResourceArchive::OpenArchive, then
// ArchiveFileSize, ArchiveOpenFile, a read and ArchiveCloseFile on a few names.
// A run-time error report is a correct ending; see entries.hpp for what
// counts as a finding.
#include "entries.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vexil::fuzz::FeedArchive(vexil::fuzz::Bytes(data, size));
  return 0;
}
