#pragma once
// The BIOS keyboard buffer: words of scan code (high byte) and character
// code (low byte), sixteen slots of which fifteen can hold a key.
#include <array>
#include <cstdint>
#include <optional>

namespace pc {

struct KeyStroke {
  uint8_t scanCode = 0;
  uint8_t charCode = 0;  // 0 for keys without a character (arrows, F-keys)
};

class KeyboardBuffer {
 public:
  static constexpr int kCapacity = 15;

  // From the host: a key went down. A full buffer drops it (the PC beeps).
  bool Push(KeyStroke key);
  bool Empty() const { return head_ == tail_; }
  std::optional<KeyStroke> Pop();
  void Clear() { head_ = tail_ = 0; }

 private:
  std::array<KeyStroke, kCapacity + 1> slots_{};
  int head_ = 0, tail_ = 0;
};

// Scan codes of the keys the program and the hosts name.
namespace scan {
inline constexpr uint8_t kEsc = 0x01;
inline constexpr uint8_t kBackspace = 0x0E;
inline constexpr uint8_t kTab = 0x0F;
inline constexpr uint8_t kEnter = 0x1C;
inline constexpr uint8_t kSpace = 0x39;
inline constexpr uint8_t kF1 = 0x3B;  // F1..F10 are 3Bh..44h
inline constexpr uint8_t kF11 = 0x85;
inline constexpr uint8_t kF12 = 0x86;
inline constexpr uint8_t kHome = 0x47;
inline constexpr uint8_t kUp = 0x48;
inline constexpr uint8_t kPageUp = 0x49;
inline constexpr uint8_t kLeft = 0x4B;
inline constexpr uint8_t kRight = 0x4D;
inline constexpr uint8_t kEnd = 0x4F;
inline constexpr uint8_t kDown = 0x50;
inline constexpr uint8_t kPageDown = 0x51;
inline constexpr uint8_t kInsert = 0x52;
inline constexpr uint8_t kDelete = 0x53;
}  // namespace scan

// The key a US keyboard sends for a printable character: its scan code and
// character code. Unknown characters get scan code 0.
KeyStroke KeyForCharacter(uint8_t c);

}  // namespace pc
