#include "resources/archive.hpp"

#include <algorithm>
#include <array>
#include <new>

#include "resources/arcfmt.hpp"

namespace vexil {

namespace {

using pc::dos_error::kNone;

// A counted string holds at most 255 bytes; longer text is cut there.
std::string_view Counted(std::string_view s) { return s.substr(0, arcfmt::kMaxNameLength); }

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

ResourceArchive::ResourceArchive(pc::Machine& machine) : machine_(machine) {}

void ResourceArchive::ArchiveInit() {
  entryCount_ = 0;
  directory_.reset();
}

void ResourceArchive::Fail(uint16_t code, std::source_location where) {
  machine_.dos().RuntimeError(code, pc::ErrorPlace::Here(where));
}

void ResourceArchive::ReadField(std::span<uint8_t> bytes, std::source_location where) {
  if (const uint16_t err = sharedArchive_.ReadExact(bytes); err != kNone) Fail(err, where);
}

bool ResourceArchive::OpenArchive(std::string_view name) {
  if (InUse()) return false;
  if (sharedArchive_.Open(machine_.dos(), Counted(name)) != kNone) return false;

  std::array<uint8_t, arcfmt::kCountBytes> countBytes{};
  ReadField(countBytes);
  // Only the first 1023 records are ever read; the rest of the directory,
  // however long the count says it is, is never looked at.
  const uint16_t count = std::min(arcfmt::LoadU16(countBytes), arcfmt::kMaxEntries);

  // Built aside and kept only when complete; a failed load ends the program.
  std::vector<ArchiveEntry> directory;
  try {
    directory.reserve(size_t{count} + 1);
  } catch (const std::bad_alloc&) {
    Fail(pc::dos_error::kHeapOverflow, std::source_location::current());
  }
  directory.emplace_back();
  directory.front().size = count;

  // One field at a time, strictly in file order.
  std::array<uint8_t, arcfmt::kMaxNameLength> nameBytes{};
  std::array<uint8_t, arcfmt::kNumberBytes> number{};
  for (uint16_t i = 1; i <= count; ++i) {
    uint8_t length = 0;
    ReadField(std::span(&length, 1));
    const auto nameField = std::span(nameBytes).first(length);
    if (length > 0) ReadField(nameField);
    ArchiveEntry entry;
    try {
      entry.name.assign(nameField.begin(), nameField.end());
    } catch (const std::bad_alloc&) {
      Fail(pc::dos_error::kHeapOverflow, std::source_location::current());
    }
    std::transform(entry.name.begin(), entry.name.end(), entry.name.begin(), Upper);
    ReadField(number);
    entry.offset = arcfmt::LoadI32(number);
    ReadField(number);
    entry.size = arcfmt::LoadI32(number);
    directory.push_back(std::move(entry));  // within the reserved space: no allocation
  }

  directory_ = std::move(directory);
  entryCount_ = count;
  return true;
}

std::string ResourceArchive::UpperName(std::string_view name) {
  std::string s(Counted(name));
  std::transform(s.begin(), s.end(), s.begin(), Upper);
  return s;
}

std::string ResourceArchive::ForceExtension(std::string_view name, std::string_view ext) {
  std::string s = UpperName(name);
  if (const size_t dot = s.find('.'); dot != std::string::npos) s.resize(dot);
  s += '.';
  s += Counted(ext);
  if (s.size() > arcfmt::kMaxNameLength) s.resize(arcfmt::kMaxNameLength);
  return s;
}

uint16_t ResourceArchive::FindEntry(std::string_view name) const {
  if (!InUse()) return 0;
  const std::string_view key = Counted(name);
  const auto& directory = *directory_;
  for (uint16_t i = 1; i <= entryCount_; ++i) {
    const std::string& listed = directory[i].name;  // already upper-cased
    if (listed.size() == key.size() && std::equal(key.begin(), key.end(), listed.begin(),
                                                  [](char k, char l) { return Upper(k) == l; })) {
      return i;  // the first match wins
    }
  }
  return 0;
}

bool ResourceArchive::ArchiveOpenFile(DataFile& file, std::string_view name) {
  if (const uint16_t i = FindEntry(name); i > 0) {
    file = sharedArchive_;
    // A negative offset goes to DOS as the 32-bit pattern it is; reads there
    // simply find nothing, which is the reader's business.
    const auto offset = static_cast<uint32_t>((*directory_)[i].offset);
    if (const uint16_t err = file.Seek(offset); err != kNone) {
      Fail(err, std::source_location::current());
    }
    return true;
  }
  return file.Open(machine_.dos(), Counted(name)) == kNone;
}

int32_t ResourceArchive::ArchiveFileSize(std::string_view name) {
  if (const uint16_t i = FindEntry(name); i > 0) return (*directory_)[i].size;
  DataFile plain;
  if (plain.Open(machine_.dos(), Counted(name)) != kNone) return 0;
  uint32_t size = 0;
  if (const uint16_t err = plain.FileSize(size); err != kNone) {
    Fail(err, std::source_location::current());
  }
  if (const uint16_t err = plain.Close(); err != kNone) {
    Fail(err, std::source_location::current());
  }
  return static_cast<int32_t>(size);
}

void ResourceArchive::ArchiveCloseFile(DataFile& file) {
  // A member holds the archive's own handle: the archive stays open.
  if (InUse() && file.Handle() == sharedArchive_.Handle()) return;
  if (const uint16_t err = file.Close(); err != kNone) Fail(err, std::source_location::current());
}

}  // namespace vexil
