/*
 * Reads characters, lines and numbers from a DOS file through a small buffer. The readers look at
 * a byte with Peek, which calls Fill when the buffer is used up, and step past it with Consume;
 * this lets them stop in front of a byte they do not want. pos_ and len_ bound the unread bytes,
 * and eof_ stays set until the next successful Open.
 */
#include "pc/dos/text_file.hpp"

#include <limits>

namespace pc {

TextFile::~TextFile() {
  if (open_) dos_.Close(handle_);
}

uint16_t TextFile::Open(std::string_view name) {
  // The old file is closed first, so a failed Open leaves nothing open.
  if (open_) Close();
  uint16_t err = dos_.Open(name, handle_);
  if (err) return err;
  open_ = true;
  pos_ = len_ = 0;
  eof_ = false;
  return dos_error::kNone;
}

uint16_t TextFile::Close() {
  if (!open_) return dos_error::kInvalidHandle;
  open_ = false;
  return dos_.Close(handle_);
}

uint16_t TextFile::Fill() {
  pos_ = len_ = 0;
  if (eof_) return dos_error::kNone;
  size_t got = 0;
  uint16_t err = dos_.Read(handle_, buffer_, got);
  if (err) return err;
  len_ = got;
  // Only an empty read marks the end; a short one is followed by another read.
  if (got == 0) eof_ = true;
  return dos_error::kNone;
}

uint16_t TextFile::Peek(int& c) {
  if (!open_) return dos_error::kInvalidHandle;
  if (pos_ >= len_) {
    if (uint16_t err = Fill()) return err;
  }
  c = pos_ < len_ ? buffer_[pos_] : -1;
  return dos_error::kNone;
}

uint16_t TextFile::ReadChar(uint8_t& c) {
  int b = 0;
  if (uint16_t err = Peek(b)) return err;
  if (b < 0) {
    c = kEndOfText;  // the end reads as 26 and stays there
    return dos_error::kNone;
  }
  // A real byte 26 is consumed here, unlike the end of the file and unlike in ReadLine.
  c = static_cast<uint8_t>(b);
  Consume();
  return dos_error::kNone;
}

uint16_t TextFile::ReadLine(std::string& line, size_t maxLength) {
  line.clear();
  for (;;) {
    int b = 0;
    if (uint16_t err = Peek(b)) return err;
    if (b < 0 || b == kEndOfText) return dos_error::kNone;
    Consume();
    if (b == '\r') {
      // Peek refills when needed, so a pair split across two buffers still counts as one line end.
      // A line feed without a carriage return is kept as text.
      if (uint16_t err = Peek(b)) return err;
      if (b == '\n') Consume();
      return dos_error::kNone;
    }
    // Bytes beyond maxLength are dropped but still consumed, so the next call starts on the next
    // line.
    if (line.size() < maxLength) line.push_back(static_cast<char>(b));
  }
}

uint16_t TextFile::SkipLine() {
  std::string ignored;
  return ReadLine(ignored, 0);
}

uint16_t TextFile::ReadNumber(int32_t& value) {
  value = 0;
  int b = 0;
  for (;;) {
    if (uint16_t err = Peek(b)) return err;
    if (b < 0 || b == kEndOfText) return dos_error::kNone;
    if (b > 32) break;
    Consume();
  }
  std::string token;
  while (b > 32 && b != kEndOfText) {
    token.push_back(static_cast<char>(b));
    Consume();
    if (uint16_t err = Peek(b)) return err;
    if (b < 0) break;
  }
  size_t i = 0;
  bool negative = false;
  // The token has at least one byte, because the skipping loop breaks only on a byte above 32.
  if (token[i] == '+' || token[i] == '-') negative = token[i++] == '-';
  if (i == token.size()) return dos_error::kInvalidNumber;
  int64_t v = 0;
  for (; i < token.size(); ++i) {
    if (token[i] < '0' || token[i] > '9') return dos_error::kInvalidNumber;
    v = v * 10 + (token[i] - '0');
    // Checking at each digit keeps v far from overflow. The extra 1 admits 2147483648, which is
    // valid only after a minus sign; the later check refuses it without one.
    if (v > int64_t{std::numeric_limits<int32_t>::max()} + 1) return dos_error::kInvalidNumber;
  }
  if (negative) v = -v;
  if (v > std::numeric_limits<int32_t>::max()) return dos_error::kInvalidNumber;
  value = static_cast<int32_t>(v);
  return dos_error::kNone;
}

}  // namespace pc
