#pragma once
// DataFile: the system's open file read in units of one byte. It holds what
// DOS needs to go on reading (the handle, the open mode, the file name) and
// nothing of the file itself, so copying a DataFile copies the handle, not
// the file: both copies read at the same file position, and closing either
// closes the handle for both. Nothing closes a DataFile by itself; whoever
// opened it closes it.
//
// Every operation returns a DOS error code (0 = success); the caller decides
// whether a failure ends the program through the run-time error report.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "pc/dos/dos.hpp"

namespace vexil {

enum class FileMode : uint8_t {
  kClosed,
  kReadBytes,  // open for reading in one-byte units
};

class DataFile {
 public:
  // The run-time library's code for an operation on a file that is not open.
  static constexpr uint16_t kNotOpen = 103;

  DataFile() = default;

  // Opens the named file in the data folder for reading. Whatever the
  // variable held before is forgotten, never closed: it may be a copy of a
  // handle someone else still reads. On failure the variable is closed.
  uint16_t Open(pc::Dos& dos, std::string_view name);

  // Reads up to buffer.size() bytes from the current position; bytesRead
  // tells how many came. A read that ends early is not an error here.
  uint16_t Read(std::span<uint8_t> buffer, size_t& bytesRead);
  // Reads exactly buffer.size() bytes, or gives pc::dos_error::kReadPastEnd
  // (100) when the file ends first.
  uint16_t ReadExact(std::span<uint8_t> buffer);
  // Moves to an absolute byte position; past the end is allowed.
  uint16_t Seek(uint32_t position);
  uint16_t FileSize(uint32_t& size);
  // Closes the handle (for every copy) and marks this variable closed.
  uint16_t Close();

  bool IsOpen() const { return mode_ != FileMode::kClosed; }
  FileMode Mode() const { return mode_; }
  pc::Dos::Handle Handle() const { return handle_; }
  const std::string& Name() const { return name_; }

 private:
  pc::Dos* dos_ = nullptr;
  pc::Dos::Handle handle_ = 0;
  FileMode mode_ = FileMode::kClosed;
  std::string name_;
};

}  // namespace vexil
