#pragma once
// ResourceArchive: opens a file by name wherever it lies. A name listed in
// the resource archive (vexil97.dat) is read from inside the archive; any
// other name is opened as the plain file of that name.
//
// The archive's whole directory is read once, when the archive is opened,
// and kept with the open archive file until the program ends, so opening a
// member is a lookup and one seek. Every open member shares the archive's
// handle and so its one file position: at most one member may be read at a
// time, and opening another moves the position under the first.
//
// Names are counted strings of code page 437 bytes held in std::string. A
// counted string holds at most 255 bytes: longer arguments are taken as
// their first 255 bytes, and results are cut to 255 bytes.
#include <cstdint>
#include <optional>
#include <source_location>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pc/machine.hpp"
#include "resources/datafile.hpp"

namespace vexil {

struct ArchiveEntry {
  std::string name;  // upper-cased; in entry 0, empty
  int32_t offset = 0;
  int32_t size = 0;  // in entry 0, the entry count
};

class ResourceArchive {
 public:
  explicit ResourceArchive(pc::Machine& machine);
  ResourceArchive(const ResourceArchive&) = delete;
  ResourceArchive& operator=(const ResourceArchive&) = delete;

  // Start-up: no archive; every name means a plain file.
  void ArchiveInit();

  // Opens the archive and reads its directory. False when a directory is
  // already loaded (that archive stays in use) or the file cannot be opened;
  // nothing is shown. A directory that ends early ends the program with
  // error 100, too little memory for it with error 203.
  bool OpenArchive(std::string_view name);

  // 'a'..'z' become 'A'..'Z'; every other byte stays as it is.
  static std::string UpperName(std::string_view name);
  // The name upper-cased, cut before its first full stop (wherever it
  // stands), then a full stop and ext as given: pulpit.bmp -> PULPIT.SCR.
  static std::string ForceExtension(std::string_view name, std::string_view ext);

  // Opens a member (file then shares the archive's handle, positioned at
  // the member's first byte) or else the plain file of that name, spelled
  // as given. False when neither exists.
  bool ArchiveOpenFile(DataFile& file, std::string_view name);
  // The member's size as the directory gives it, else the plain file's
  // length, else 0. Never moves a file position.
  int32_t ArchiveFileSize(std::string_view name);
  // Closes what ArchiveOpenFile opened; a member leaves the archive open.
  void ArchiveCloseFile(DataFile& file);

  // The archive is in use while a directory is loaded.
  bool InUse() const { return directory_.has_value(); }
  const DataFile& SharedArchive() const { return sharedArchive_; }
  uint16_t EntryCount() const { return entryCount_; }
  // Entries 0..EntryCount(); members are 1..EntryCount() in file order.
  const std::optional<std::vector<ArchiveEntry>>& Directory() const { return directory_; }

 private:
  // The 1-based index of the first member called name, 0 when not listed.
  uint16_t FindEntry(std::string_view name) const;
  // Reads one directory field; a failure ends the program through the report.
  void ReadField(std::span<uint8_t> bytes,
                 std::source_location where = std::source_location::current());
  [[noreturn]] void Fail(uint16_t code, std::source_location where);

  pc::Machine& machine_;
  DataFile sharedArchive_;
  uint16_t entryCount_ = 0;
  std::optional<std::vector<ArchiveEntry>> directory_;
};

}  // namespace vexil
