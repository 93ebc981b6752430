/*
 * Forwards each file operation to the DOS object that Open remembered, once the mode flag shows
 * the variable is open, and passes DOS error codes back unchanged.
 */
#include "resources/datafile.hpp"

namespace vexil {

uint16_t DataFile::Open(pc::Dos& dos, std::string_view name) {
  dos_ = &dos;
  name_.assign(name);
  // Cleared before the attempt, so a failed open leaves the variable closed.
  mode_ = FileMode::kClosed;
  handle_ = 0;
  pc::Dos::Handle handle = 0;
  const uint16_t err = dos.Open(name, handle);
  if (err != pc::dos_error::kNone) return err;
  handle_ = handle;
  mode_ = FileMode::kReadBytes;
  return pc::dos_error::kNone;
}

uint16_t DataFile::Read(std::span<uint8_t> buffer, size_t& bytesRead) {
  bytesRead = 0;
  if (!IsOpen()) return kNotOpen;
  return dos_->Read(handle_, buffer, bytesRead);
}

uint16_t DataFile::ReadExact(std::span<uint8_t> buffer) {
  size_t bytesRead = 0;
  const uint16_t err = Read(buffer, bytesRead);
  if (err != pc::dos_error::kNone) return err;
  return bytesRead == buffer.size() ? pc::dos_error::kNone : pc::dos_error::kReadPastEnd;
}

uint16_t DataFile::Seek(uint32_t position) {
  if (!IsOpen()) return kNotOpen;
  return dos_->Seek(handle_, position);
}

uint16_t DataFile::FileSize(uint32_t& size) {
  size = 0;
  if (!IsOpen()) return kNotOpen;
  return dos_->FileSize(handle_, size);
}

uint16_t DataFile::Close() {
  if (!IsOpen()) return kNotOpen;
  // Marked closed whatever DOS answers, so a second Close gives kNotOpen; other copies keep their
  // own mode.
  mode_ = FileMode::kClosed;
  return dos_->Close(handle_);
}

}  // namespace vexil
