/*
 * Keeps the palette as raw 6-bit entries, as RGB and as RGB seen through the PEL mask. Changes to
 * an entry or the mask update the masked table at once, so lookups need no masking.
 */
#include "pc/vga/dac.hpp"

namespace pc::vga {
namespace {

uint32_t ToRgb(const Dac::Entry& e) {
  return static_cast<uint32_t>(Widen6To8(e[0])) << 16 |
         static_cast<uint32_t>(Widen6To8(e[1])) << 8 | Widen6To8(e[2]);
}

}  // namespace

Dac::Dac() { RefreshMasked(); }

void Dac::SetWriteIndex(uint8_t index) {
  writeIndex_ = index;
  component_ = 0;
  readMode_ = false;
}

void Dac::SetReadIndex(uint8_t index) {
  readIndex_ = index;
  component_ = 0;
  readMode_ = true;
}

bool Dac::WriteData(uint8_t value) {
  // Waits in pending_, so a half-written colour never shows; setting either index restarts the
  // triple.
  pending_[component_] = value & 0x3F;
  if (++component_ < 3) return false;
  component_ = 0;
  const uint8_t index = writeIndex_++;
  if (entries_[index] == pending_) return false;
  entries_[index] = pending_;
  rgb_[index] = ToRgb(pending_);
  if (pelMask_ == 0xFF) {
    maskedRgb_[index] = rgb_[index];
  } else {
    // Every colour index that the mask folds onto this entry.
    for (int i = 0; i < kEntries; ++i) {
      // With mask 0Fh, writing entry 05h updates 05h, 15h and so on to F5h, while entry 12h
      // matches no index.
      if ((i & pelMask_) == index) maskedRgb_[i] = rgb_[index];
    }
  }
  return true;
}

uint8_t Dac::ReadData() {
  const uint8_t value = entries_[readIndex_][component_];
  if (++component_ == 3) {
    component_ = 0;
    ++readIndex_;
  }
  return value;
}

void Dac::SetPelMask(uint8_t mask) {
  pelMask_ = mask;
  RefreshMasked();
}

void Dac::RefreshMasked() {
  for (int i = 0; i < kEntries; ++i) {
    maskedRgb_[i] = rgb_[i & pelMask_];
  }
}

}  // namespace pc::vga
