#pragma once
// The adapter's ports and the register numbers and bits the display modules
// program. An index port takes the register number; a 16-bit write to it
// sets index and value together (value in the high byte).
#include <cstdint>

namespace vexil::vga {

namespace port {
inline constexpr uint16_t kMiscOutputWrite = 0x3C2;
inline constexpr uint16_t kSequencerIndex = 0x3C4;
inline constexpr uint16_t kSequencerData = 0x3C5;
inline constexpr uint16_t kPelMask = 0x3C6;
inline constexpr uint16_t kDacWriteIndex = 0x3C8;
inline constexpr uint16_t kDacData = 0x3C9;
inline constexpr uint16_t kGraphicsIndex = 0x3CE;
inline constexpr uint16_t kCrtcIndex = 0x3D4;
inline constexpr uint16_t kCrtcData = 0x3D5;
inline constexpr uint16_t kInputStatus1 = 0x3DA;
}  // namespace port

// The display window.
inline constexpr uint16_t kWindowSegment = 0xA000;

namespace seq {
inline constexpr uint8_t kReset = 0x00;
inline constexpr uint8_t kResetSynchronous = 0x01;  // sequencer stopped
inline constexpr uint8_t kResetRun = 0x03;
inline constexpr uint8_t kMapMask = 0x02;
inline constexpr uint8_t kAllPlanes = 0x0F;
inline constexpr uint8_t kMemoryMode = 0x04;
inline constexpr uint8_t kMemoryUnchained = 0x06;  // sequential addressing, no odd/even
}  // namespace seq

namespace gc {
inline constexpr uint8_t kReadMapSelect = 0x04;
}  // namespace gc

namespace crtc {
inline constexpr uint8_t kMaxScanLine = 0x09;
inline constexpr uint8_t kMaxScanLineField = 0x1F;  // bits 0-4: scan lines per row - 1
inline constexpr uint8_t kVerticalRetraceEnd = 0x11;
inline constexpr uint8_t kProtectBit = 0x80;  // in 11h: registers 00h-07h locked
inline constexpr uint8_t kOffset = 0x13;      // words per line in each plane
}  // namespace crtc

namespace status {
inline constexpr uint8_t kVerticalRetrace = 0x08;  // input status 1, bit 3
}  // namespace status

// index in the low byte, value in the high byte: one OUT of a word.
constexpr uint16_t IndexValue(uint8_t index, uint8_t value) {
  return static_cast<uint16_t>(value << 8 | index);
}

}  // namespace vexil::vga
