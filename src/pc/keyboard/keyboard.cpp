/*
 * Holds pending keys in a ring, added at tail_ and taken from head_, and works out the stroke a
 * character would have come from.
 */
#include "pc/keyboard/keyboard.hpp"

#include <cctype>
#include <string_view>

namespace pc {

// Equal indexes mean empty, so one slot stays free: with head_ 0 and tail_ 15, the next tail would
// be 0 and the key is refused. Keys already waiting are kept.
bool KeyboardBuffer::Push(KeyStroke key) {
  int next = (tail_ + 1) % static_cast<int>(slots_.size());
  if (next == head_) return false;
  slots_[tail_] = key;
  tail_ = next;
  return true;
}

std::optional<KeyStroke> KeyboardBuffer::Pop() {
  if (Empty()) return std::nullopt;
  KeyStroke k = slots_[head_];
  head_ = (head_ + 1) % static_cast<int>(slots_.size());
  return k;
}

// The position in a row gives the scan code, so plain and shifted strings must line up: 'D' is at
// index 2 of the third row, 1Eh + 2 = 20h.
KeyStroke KeyForCharacter(uint8_t c) {
  // US layout: each row of the keyboard with its first scan code.
  struct Row {
    uint8_t firstScan;
    std::string_view plain, shifted;
  };
  static constexpr Row kRows[] = {
      {0x02, "1234567890-=", "!@#$%^&*()_+"},
      {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
      {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
      {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
  };
  switch (c) {
    case 27: return {scan::kEsc, 27};
    case 13: return {scan::kEnter, 13};
    case 8: return {scan::kBackspace, 8};
    case 9: return {scan::kTab, 9};
    case ' ': return {scan::kSpace, ' '};
    default: break;
  }
  for (const Row& row : kRows) {
    auto p = row.plain.find(static_cast<char>(c));
    if (p == std::string_view::npos) p = row.shifted.find(static_cast<char>(c));
    if (p != std::string_view::npos) return {static_cast<uint8_t>(row.firstScan + p), c};
  }
  return {0, c};
}

}  // namespace pc
