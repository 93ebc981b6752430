#pragma once
// The fuzz entries: one function for each reader of outside input, taking
// the raw bytes a fuzzer (or a stored case) supplies. Each one builds a
// fresh emulated PC on a quiet host whose data folder is this process's own
// (under /dev/shm when it exists), writes the bytes there as the file the
// reader expects, runs the reader and returns.
//
// The run-time error report (pc::ProgramExit) is a correct ending and is
// swallowed. Anything else that escapes is a finding: a crash or sanitizer
// report, a hang, or an InvariantBroken exception when a reader breaks a
// promise its header makes (a refused picture that still changed display
// memory, a script whose events are out of order, ...).
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>

namespace vexil::fuzz {

struct InvariantBroken : std::logic_error {
  using std::logic_error::logic_error;
};

using Bytes = std::span<const uint8_t>;

// The input as vexil97.dat: OpenArchive, then ArchiveFileSize,
// ArchiveOpenFile, a read and ArchiveCloseFile on the first few names the
// directory lists and on a few fixed ones.
void FeedArchive(Bytes input);
// The input as PULPIT.SCR loaded by LoadScreenPicture in the desktop mode,
// first as a plain file, then as the one member of an archive.
void FeedScreenPicture(Bytes input);
// Bytes 0..5: W-1 and H-1 (0..31 each, low five bits), then x and y as
// signed 16-bit little-endian; the rest is the RAW file drawn by
// DrawRawPicture in the desktop mode.
void FeedRawPicture(Bytes input);
// The input as fuzz.pal beside a 4 x 4 fuzz.raw, shown by ShowRawPicture.
void FeedPalette(Bytes input);
// The input as hypn.mod: ModInit, ModSetup, a few thousand samples through
// Render, ModStop. Bit 0 of bytes 0 and 1 (the song title) pick ProTracker
// quirks and looping forever.
void FeedModule(Bytes input);
// The input as the text of a recorder script, through pc::ParseScript.
void FeedScript(Bytes input);

struct Entry {
  std::string_view name;  // the target's name, and its folder in tests/fuzz
  void (*feed)(Bytes);
};

// Every entry, in a fixed order.
std::span<const Entry> Entries();
// The entry of that name, or nullptr.
const Entry* FindEntry(std::string_view name);

}  // namespace vexil::fuzz
