// create, list and extract: the resource archive with plain host file I/O.
// The layout is in resources/arcfmt.hpp, shared with the archive reader.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "commands.hpp"
#include "resources/arcfmt.hpp"

namespace pack {

namespace {

namespace fs = std::filesystem;
namespace fmt = vexil::arcfmt;

constexpr size_t kCopyChunk = 64 * 1024;
constexpr uint64_t kMaxPosition = std::numeric_limits<int32_t>::max();

// Case folding as the reader does it: only 'a'..'z'.
std::string UpperName(std::string_view name) {
  std::string s(name);
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

// A name as it can be shown on a terminal: control bytes and bytes past
// ASCII (code page 437 letters, or hostile bytes) as \xNN.
std::string Printable(std::string_view name) {
  std::string s;
  for (char ch : name) {
    const auto b = static_cast<uint8_t>(ch);
    if (b < 0x20 || b >= 0x7F || b == '\\') {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      s += hex;
    } else {
      s += ch;
    }
  }
  return s;
}

// Why a member name cannot stand as one file name inside a folder, or
// nothing when it can. create and extract both hold names to this, so what
// one writes the other takes back.
std::optional<std::string> NameProblem(std::string_view name) {
  if (name.empty()) return "the name is empty";
  if (name.size() > fmt::kMaxNameLength) {
    return "the name is " + std::to_string(name.size()) + " bytes long; at most " +
           std::to_string(fmt::kMaxNameLength) + " are allowed";
  }
  if (name == "." || name == "..") return "the name is a directory reference";
  for (char ch : name) {
    const auto b = static_cast<uint8_t>(ch);
    if (ch == '/' || ch == '\\') return "the name contains a path separator";
    if (ch == ':') return "the name contains a drive letter or colon";
    if (b < 0x20 || b == 0x7F) return "the name contains a control character";
  }
  return std::nullopt;
}

struct Record {
  std::string name;
  int32_t offset = 0;
  int32_t size = 0;
};

std::string Describe(size_t index, const Record& r) {
  return "member " + std::to_string(index) + " '" + Printable(r.name) + "'";
}

// An archive opened for reading: its length and the records the system
// reads (at most 1023; a larger count leaves the rest unread).
struct ArchiveReader {
  std::ifstream in;
  uint64_t fileSize = 0;
  uint16_t count = 0;
  std::vector<Record> records;

  explicit ArchiveReader(const std::string& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) throw ToolError("'" + path + "' is not a readable file");
    fileSize = fs::file_size(path, ec);
    if (ec) throw ToolError("cannot get the size of '" + path + "': " + ec.message());
    in.open(path, std::ios::binary);
    if (!in) throw ToolError("cannot open '" + path + "'");

    std::array<uint8_t, fmt::kCountBytes> countBytes{};
    Read(countBytes, "the file ends inside the entry count");
    count = fmt::LoadU16(countBytes);
    if (count > fmt::kMaxEntries) {
      std::fprintf(stderr,
                   "vexil97-pack: warning: the archive counts %u records; only the first %u are "
                   "ever read, the rest are ignored\n",
                   unsigned{count}, unsigned{fmt::kMaxEntries});
    }
    const uint16_t known = std::min(count, fmt::kMaxEntries);
    records.reserve(known);
    for (uint16_t i = 1; i <= known; ++i) {
      const std::string where =
          "the directory ends inside record " + std::to_string(i) + " of " + std::to_string(known);
      uint8_t length = 0;
      Read(std::span(&length, 1), where);
      Record r;
      r.name.resize(length);
      Read(std::as_writable_bytes(std::span(r.name)), where);
      std::array<uint8_t, fmt::kNumberBytes> number{};
      Read(number, where);
      r.offset = fmt::LoadI32(number);
      Read(number, where);
      r.size = fmt::LoadI32(number);
      records.push_back(std::move(r));
    }
  }

  template <typename Byte, size_t N>
  void Read(std::span<Byte, N> bytes, const std::string& whenShort) {
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (static_cast<size_t>(in.gcount()) != bytes.size()) throw ToolError(whenShort);
  }
  template <size_t N>
  void Read(std::array<uint8_t, N>& bytes, const std::string& whenShort) {
    Read(std::span(bytes), whenShort);
  }

  // Why a record's data is not all inside the file, or nothing.
  std::optional<std::string> DataProblem(const Record& r) const {
    if (r.offset < 0) return "its offset " + std::to_string(r.offset) + " is negative";
    if (r.size < 0) return "its size " + std::to_string(r.size) + " is negative";
    const uint64_t end = uint64_t(r.offset) + uint64_t(r.size);
    if (end > fileSize) {
      return "its data (offset " + std::to_string(r.offset) + ", size " + std::to_string(r.size) +
             ") runs past the end of the archive (" + std::to_string(fileSize) + " bytes)";
    }
    return std::nullopt;
  }
};

// Copies size bytes from in to out; false when in ends first or a stream fails.
bool CopyBytes(std::istream& in, std::ostream& out, uint64_t size) {
  std::vector<char> chunk(kCopyChunk);
  while (size > 0) {
    const auto n = static_cast<std::streamsize>(std::min<uint64_t>(size, chunk.size()));
    in.read(chunk.data(), n);
    if (in.gcount() != n) return false;
    out.write(chunk.data(), n);
    if (!out) return false;
    size -= static_cast<uint64_t>(n);
  }
  return true;
}

void WriteBytes(std::ostream& out, std::span<const uint8_t> bytes) {
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

struct Input {
  std::string path;
  std::string name;
  uint64_t size = 0;
};

void WriteArchive(const std::string& outPath, const std::vector<Input>& inputs) {
  // The directory first, the members' data after it back to back.
  uint64_t position = fmt::kCountBytes;
  for (const auto& in : inputs) position += fmt::RecordBytes(in.name.size());
  std::vector<Record> records;
  for (const auto& in : inputs) {
    if (position + in.size > kMaxPosition) {
      throw ToolError("the archive would grow past " + std::to_string(kMaxPosition) +
                      " bytes at '" + in.path + "'; offsets and sizes are signed 32-bit numbers");
    }
    records.push_back({in.name, static_cast<int32_t>(position), static_cast<int32_t>(in.size)});
    position += in.size;
  }

  // Written beside the target and renamed at the end, so a failed run never
  // leaves half an archive under the real name.
  const std::string tmpPath = outPath + ".tmp";
  std::ofstream out(tmpPath, std::ios::binary | std::ios::trunc);
  if (!out) throw ToolError("cannot create '" + tmpPath + "'");
  auto fail = [&](const std::string& why) {
    out.close();
    std::error_code ec;
    fs::remove(tmpPath, ec);
    throw ToolError(why);
  };

  WriteBytes(out, fmt::StoreU16(static_cast<uint16_t>(records.size())));
  for (const auto& r : records) {
    const auto length = static_cast<uint8_t>(r.name.size());
    WriteBytes(out, std::span(&length, 1));
    WriteBytes(out, std::span(reinterpret_cast<const uint8_t*>(r.name.data()), r.name.size()));
    WriteBytes(out, fmt::StoreI32(r.offset));
    WriteBytes(out, fmt::StoreI32(r.size));
  }
  for (const auto& in : inputs) {
    std::ifstream src(in.path, std::ios::binary);
    if (!src) fail("cannot open '" + in.path + "'");
    if (!CopyBytes(src, out, in.size)) {
      fail("cannot copy '" + in.path + "' (it changed while packing, or the disk is full)");
    }
  }
  out.close();
  if (!out) fail("cannot write '" + tmpPath + "'");
  std::error_code ec;
  fs::rename(tmpPath, outPath, ec);
  if (ec) fail("cannot rename '" + tmpPath + "' to '" + outPath + "': " + ec.message());
}

// Where a member with a checked name goes: one plain file name, so inside
// dir. An existing symbolic link there could still lead outside, so only a
// regular file or nothing at all may stand there.
fs::path CheckTarget(const fs::path& dir, size_t index, const Record& r) {
  const fs::path target = dir / fs::path(r.name);
  std::error_code ec;
  const auto status = fs::symlink_status(target, ec);
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    throw ToolError("refusing to write " + Describe(index, r) + ": '" + target.string() +
                    "' exists and is not a regular file");
  }
  return target;
}

}  // namespace

int CreateArchive(Args args) {
  const std::string& outPath = args[0];
  const Args files = args.subspan(1);
  if (files.size() > fmt::kMaxEntries) {
    throw ToolError(std::to_string(files.size()) + " files given; an archive holds at most " +
                    std::to_string(fmt::kMaxEntries) + " members");
  }
  std::vector<Input> inputs;
  for (const auto& path : files) {
    Input in;
    in.path = path;
    in.name = fs::path(path).filename().string();
    if (auto problem = NameProblem(in.name)) {
      throw ToolError("cannot take '" + path + "' as member '" + Printable(in.name) +
                      "': " + *problem);
    }
    for (const auto& earlier : inputs) {
      if (UpperName(earlier.name) == UpperName(in.name)) {
        throw ToolError("'" + earlier.path + "' and '" + path + "' give the same member name '" +
                        Printable(UpperName(in.name)) + "' (names are matched without case)");
      }
    }
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) throw ToolError("'" + path + "' is not a readable file");
    in.size = fs::file_size(path, ec);
    if (ec) throw ToolError("cannot get the size of '" + path + "': " + ec.message());
    inputs.push_back(std::move(in));
  }
  WriteArchive(outPath, inputs);
  return 0;
}

int ListArchive(Args args) {
  ArchiveReader archive(args[0]);
  int status = 0;
  for (size_t i = 0; i < archive.records.size(); ++i) {
    const Record& r = archive.records[i];
    std::printf("%s\t%d\t%d\n", Printable(r.name).c_str(), int{r.offset}, int{r.size});
    if (auto problem = archive.DataProblem(r)) {
      std::fprintf(stderr, "vexil97-pack list: %s: %s\n", Describe(i + 1, r).c_str(),
                   problem->c_str());
      status = 1;
    }
  }
  return status;
}

int ExtractArchive(Args args) {
  ArchiveReader archive(args[0]);
  const fs::path dir = args[1];

  // Everything is checked before anything is written.
  std::vector<size_t> wanted;  // indexes of the records to write
  for (size_t i = 0; i < archive.records.size(); ++i) {
    const Record& r = archive.records[i];
    if (auto problem = NameProblem(r.name)) {
      throw ToolError("refusing " + Describe(i + 1, r) + ": " + *problem);
    }
    if (auto problem = archive.DataProblem(r)) {
      throw ToolError(Describe(i + 1, r) + ": " + *problem);
    }
    const auto first = std::find_if(wanted.begin(), wanted.end(), [&](size_t w) {
      return UpperName(archive.records[w].name) == UpperName(r.name);
    });
    if (first != wanted.end()) {
      std::fprintf(stderr,
                   "vexil97-pack extract: %s is hidden by member %zu of the same name (the first "
                   "one is read); skipped\n",
                   Describe(i + 1, r).c_str(), *first + 1);
      continue;
    }
    wanted.push_back(i);
  }
  for (size_t i : wanted) CheckTarget(dir, i + 1, archive.records[i]);

  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec || !fs::is_directory(dir, ec)) {
    throw ToolError("cannot make the folder '" + dir.string() + "'");
  }
  for (size_t i : wanted) {
    const Record& r = archive.records[i];
    const fs::path target = CheckTarget(dir, i + 1, r);
    // A new file, never one written through: an old one may be a hard link
    // to a file elsewhere.
    fs::remove(target, ec);
    if (ec) throw ToolError("cannot replace '" + target.string() + "': " + ec.message());
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) throw ToolError("cannot create '" + target.string() + "'");
    archive.in.clear();
    archive.in.seekg(static_cast<std::streamoff>(r.offset));
    if (!archive.in || !CopyBytes(archive.in, out, static_cast<uint64_t>(r.size))) {
      throw ToolError("cannot write " + Describe(i + 1, r) + " to '" + target.string() + "'");
    }
    out.close();
    if (!out) throw ToolError("cannot write '" + target.string() + "'");
  }
  return 0;
}

}  // namespace pack
