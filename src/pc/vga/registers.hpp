#pragma once
// The register files of the adapter as raw bytes, with one named accessor per
// field the adapter acts on. Nothing here has behaviour: the memory path, the
// timing and the scan-out read the fields through these names.
#include <array>
#include <cstdint>

namespace pc::vga {

// I/O ports of the adapter.
namespace port {
inline constexpr uint16_t kCrtcIndexMono = 0x3B4;
inline constexpr uint16_t kCrtcDataMono = 0x3B5;
inline constexpr uint16_t kInputStatus1Mono = 0x3BA;  // write: feature control
inline constexpr uint16_t kAttributeIndexData = 0x3C0;
inline constexpr uint16_t kAttributeDataRead = 0x3C1;
inline constexpr uint16_t kMiscOutputWrite = 0x3C2;  // read: input status 0
inline constexpr uint16_t kSequencerIndex = 0x3C4;
inline constexpr uint16_t kSequencerData = 0x3C5;
inline constexpr uint16_t kPelMask = 0x3C6;
inline constexpr uint16_t kDacReadIndex = 0x3C7;  // read: DAC state
inline constexpr uint16_t kDacWriteIndex = 0x3C8;
inline constexpr uint16_t kDacData = 0x3C9;
inline constexpr uint16_t kFeatureControlRead = 0x3CA;
inline constexpr uint16_t kMiscOutputRead = 0x3CC;
inline constexpr uint16_t kGraphicsIndex = 0x3CE;
inline constexpr uint16_t kGraphicsData = 0x3CF;
inline constexpr uint16_t kCrtcIndexColor = 0x3D4;
inline constexpr uint16_t kCrtcDataColor = 0x3D5;
inline constexpr uint16_t kInputStatus1Color = 0x3DA;  // write: feature control
}  // namespace port

inline constexpr double kDotClock25MHz = 25'175'000.0;
inline constexpr double kDotClock28MHz = 28'322'000.0;

inline constexpr bool Bit(uint8_t value, int bit) { return ((value >> bit) & 1) != 0; }

struct MiscOutputReg {
  uint8_t raw = 0;

  // Bit 0: CRTC and input status 1 at 3Dxh (set) or 3Bxh (clear).
  bool ColorIoAddresses() const { return Bit(raw, 0); }
  // Bits 2-3: 00 selects the 25.175 MHz crystal, 01 the 28.322 MHz one; the
  // two external selections fall back to 25.175 MHz.
  int ClockSelect() const { return (raw >> 2) & 3; }
  double DotClockHz() const { return ClockSelect() == 1 ? kDotClock28MHz : kDotClock25MHz; }
};

struct SequencerRegs {
  static constexpr int kCount = 5;
  std::array<uint8_t, kCount> raw{};

  // 01h clocking mode.
  int DotsPerChar() const { return Bit(raw[1], 0) ? 8 : 9; }
  bool ScreenOff() const { return Bit(raw[1], 5); }
  // 02h map mask: the planes a CPU write reaches.
  uint8_t MapMask() const { return raw[2] & 0x0F; }
  // 03h character map select. Map A serves attributes with bit 3 set, map B
  // the others; each is a 3-bit map number (high bit separate).
  int CharMapA() const { return (Bit(raw[3], 5) ? 4 : 0) | ((raw[3] >> 2) & 3); }
  int CharMapB() const { return (Bit(raw[3], 4) ? 4 : 0) | (raw[3] & 3); }
  // 04h memory mode.
  bool OddEvenWrites() const { return !Bit(raw[4], 2); }
  bool Chain4() const { return Bit(raw[4], 3); }
};

enum class LogicalOp : uint8_t { kReplace = 0, kAnd = 1, kOr = 2, kXor = 3 };
enum class ShiftMode : uint8_t { kPlanar, kInterleaved, kColor256 };

struct GraphicsRegs {
  static constexpr int kCount = 9;
  std::array<uint8_t, kCount> raw{};

  uint8_t SetReset() const { return raw[0] & 0x0F; }
  uint8_t EnableSetReset() const { return raw[1] & 0x0F; }
  uint8_t ColorCompare() const { return raw[2] & 0x0F; }
  int RotateCount() const { return raw[3] & 7; }
  LogicalOp Operation() const { return static_cast<LogicalOp>((raw[3] >> 3) & 3); }
  int ReadMapSelect() const { return raw[4] & 3; }
  // 05h graphics mode.
  int WriteMode() const { return raw[5] & 3; }
  int ReadMode() const { return Bit(raw[5], 3) ? 1 : 0; }
  bool OddEvenReads() const { return Bit(raw[5], 4); }
  ShiftMode Shift() const {
    if (Bit(raw[5], 6)) return ShiftMode::kColor256;
    return Bit(raw[5], 5) ? ShiftMode::kInterleaved : ShiftMode::kPlanar;
  }
  // 06h miscellaneous: bit 0 selects graphics (set) or text addressing.
  bool GraphicsMode() const { return Bit(raw[6], 0); }
  int MemoryMap() const { return (raw[6] >> 2) & 3; }
  uint8_t ColorDontCare() const { return raw[7] & 0x0F; }
  uint8_t BitMask() const { return raw[8]; }
};

struct AttributeRegs {
  static constexpr int kCount = 0x15;
  static constexpr int kPaletteCount = 16;
  std::array<uint8_t, kCount> raw{};
  // The index register at 3C0h: bits 0-4 the register, bit 5 the palette
  // address source (set: the display reads the palette).
  uint8_t index = 0;
  // The 3C0h flip-flop: false while 3C0h expects an index.
  bool expectData = false;

  uint8_t SelectedIndex() const { return index & 0x1F; }
  bool PaletteAddressSource() const { return Bit(index, 5); }
  uint8_t Palette(int i) const { return raw[i & 0x0F] & 0x3F; }
  // 10h mode control.
  bool LineGraphics() const { return Bit(raw[0x10], 2); }
  bool Blink() const { return Bit(raw[0x10], 3); }
  bool PanningStopsAtLineCompare() const { return Bit(raw[0x10], 5); }
  bool EightBitColor() const { return Bit(raw[0x10], 6); }
  bool ColorSelectGivesBits54() const { return Bit(raw[0x10], 7); }
  uint8_t Overscan() const { return raw[0x11]; }
  uint8_t ColorPlaneEnable() const { return raw[0x12] & 0x0F; }
  int PelPanning() const { return raw[0x13] & 0x0F; }
  uint8_t ColorSelect() const { return raw[0x14] & 0x0F; }
};

struct CrtcRegs {
  static constexpr int kCount = 0x19;
  std::array<uint8_t, kCount> raw{};

  int HorizontalTotalChars() const { return raw[0x00] + 5; }
  int HorizontalDisplayChars() const { return raw[0x01] + 1; }
  // Vertical values are 10 bits, the high ones in overflow 07h.
  int VerticalTotalLines() const { return Vertical10(raw[0x06], 0, 5) + 2; }
  int VerticalDisplayLines() const { return Vertical10(raw[0x12], 1, 6) + 1; }
  int VerticalRetraceStart() const { return Vertical10(raw[0x10], 2, 7); }
  // 11h bits 0-3: retrace ends when the line counter's low four bits match.
  int VerticalRetraceEndLow4() const { return raw[0x11] & 0x0F; }
  // 11h bit 7 locks 00h-07h (except the line-compare bit of 07h).
  bool Protected() const { return Bit(raw[0x11], 7); }
  int LineCompare() const {
    return raw[0x18] | (Bit(raw[0x07], 4) ? 0x100 : 0) | (Bit(raw[0x09], 6) ? 0x200 : 0);
  }
  int PresetRowScan() const { return raw[0x08] & 0x1F; }
  int BytePanning() const { return (raw[0x08] >> 5) & 3; }
  int MaxScanLine() const { return raw[0x09] & 0x1F; }
  bool DoubleScan() const { return Bit(raw[0x09], 7); }
  bool CursorDisabled() const { return Bit(raw[0x0A], 5); }
  int CursorStart() const { return raw[0x0A] & 0x1F; }
  int CursorEnd() const { return raw[0x0B] & 0x1F; }
  int CursorSkew() const { return (raw[0x0B] >> 5) & 3; }
  uint16_t StartAddress() const { return static_cast<uint16_t>(raw[0x0C] << 8 | raw[0x0D]); }
  uint16_t CursorLocation() const { return static_cast<uint16_t>(raw[0x0E] << 8 | raw[0x0F]); }
  int Offset() const { return raw[0x13]; }
  bool CountBy4() const { return Bit(raw[0x14], 5); }
  bool DoublewordMode() const { return Bit(raw[0x14], 6); }
  // 17h mode control.
  bool RowScanGivesAddress13() const { return !Bit(raw[0x17], 0); }
  bool RowScanGivesAddress14() const { return !Bit(raw[0x17], 1); }
  bool CountBy2() const { return Bit(raw[0x17], 3); }
  bool WordWrapFromBit15() const { return Bit(raw[0x17], 5); }
  bool ByteMode() const { return Bit(raw[0x17], 6); }

 private:
  int Vertical10(uint8_t low, int bit8, int bit9) const {
    return low | (Bit(raw[0x07], bit8) ? 0x100 : 0) | (Bit(raw[0x07], bit9) ? 0x200 : 0);
  }
};

}  // namespace pc::vga
