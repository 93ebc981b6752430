#pragma once
// The colour look-up table: 256 entries of three 6-bit values, loaded and read
// through an index and a red-green-blue cycle, seen through the PEL mask.
#include <array>
#include <cstdint>

namespace pc::vga {

// A 6-bit DAC value widened to 8 bits: round(c x 255 / 63).
constexpr uint8_t Widen6To8(uint8_t c) {
  return static_cast<uint8_t>(((c & 0x3F) * 255 + 31) / 63);
}

class Dac {
 public:
  static constexpr int kEntries = 256;
  using Entry = std::array<uint8_t, 3>;

  Dac();

  // 3C8h: the entry the next three data writes set.
  void SetWriteIndex(uint8_t index);
  // 3C7h: the entry the next three data reads return.
  void SetReadIndex(uint8_t index);
  // 3C9h. A write collects red, green and blue, stores the entry after blue
  // and moves on to the next one; returns true when the stored entry changed.
  bool WriteData(uint8_t value);
  uint8_t ReadData();
  // 3C7h read: 00b after a write index was set, 11b after a read index.
  uint8_t State() const { return readMode_ ? 0x03 : 0x00; }
  // 3C8h read.
  uint8_t WriteIndex() const { return writeIndex_; }

  uint8_t PelMask() const { return pelMask_; }
  void SetPelMask(uint8_t mask);

  Entry EntryAt(uint8_t index) const { return entries_[index]; }
  // Entry `index` as 0x00RRGGBB, the PEL mask applied to the index.
  uint32_t MaskedRgb(uint8_t index) const { return maskedRgb_[index]; }
  const std::array<uint32_t, kEntries>& MaskedRgbTable() const { return maskedRgb_; }

 private:
  void RefreshMasked();

  std::array<Entry, kEntries> entries_{};
  std::array<uint32_t, kEntries> rgb_{};        // entries_ widened to 8 bits
  std::array<uint32_t, kEntries> maskedRgb_{};  // rgb_[i & pelMask_]
  Entry pending_{};
  uint8_t writeIndex_ = 0;
  uint8_t readIndex_ = 0;
  int component_ = 0;  // 0 red, 1 green, 2 blue: shared by reads and writes
  bool readMode_ = false;
  uint8_t pelMask_ = 0xFF;
};

}  // namespace pc::vga
