#pragma once
// A DOS text file read through a buffer, the way the run-time library reads
// one: a carriage return, optionally followed by a line feed, ends a line;
// a byte 26 or the end of the file ends the text.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/dos/dos.hpp"

namespace pc {

class TextFile {
 public:
  static constexpr uint8_t kEndOfText = 26;

  explicit TextFile(Dos& dos) : dos_(dos) {}
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Each returns a DOS error code (0 = success).
  uint16_t Open(std::string_view name);
  uint16_t Close();
  bool IsOpen() const { return open_; }

  // The next byte, whatever its value; 26 at the end of the file, without
  // moving on.
  uint16_t ReadChar(uint8_t& c);
  // The rest of the current line (at most maxLength bytes are kept), then past
  // its end: the carriage return and a line feed right after it. Stops at a
  // byte 26 or the end of the file without consuming it.
  uint16_t ReadLine(std::string& line, size_t maxLength = 255);
  uint16_t SkipLine();
  // A decimal integer with an optional sign. Bytes 0 to 32 other than 26 are
  // skipped first; at 26 or the end of the file the number is 0 and nothing
  // is consumed; otherwise the token runs to the next byte of 32 or less.
  // A token that is not a number gives 106.
  uint16_t ReadNumber(int32_t& value);

 private:
  uint16_t Peek(int& c);  // -1 at the end of the file
  void Consume() { ++pos_; }
  uint16_t Fill();

  Dos& dos_;
  Dos::Handle handle_ = 0;
  bool open_ = false;
  std::array<uint8_t, 128> buffer_{};
  size_t pos_ = 0, len_ = 0;
  bool eof_ = false;
};

}  // namespace pc
