#pragma once
// The BIOS services of the emulated PC: int 10h (mode set, DAC entry, font
// information), the data area at segment 0040h and the video ROM at C000h
// that holds the character sets.
#include <array>
#include <cstdint>

namespace pc {

class Machine;

struct FarPointer {
  uint16_t segment = 0;
  uint16_t offset = 0;
};

class Bios {
 public:
  static constexpr uint16_t kRomSegment = 0xC000;
  static constexpr uint32_t kRomSize = 0x8000;

  explicit Bios(Machine& machine);

  // Power-on: data area filled in, mode 03h set.
  void Boot();

  // INT 10h AH=00h. Modes 03h and 13h.
  void SetMode(uint8_t mode);
  // INT 10h AX=1010h.
  void SetDacEntry(uint16_t index, uint8_t red, uint8_t green, uint8_t blue);
  // INT 10h AX=1130h: BH=2 the 8x14 set, 3 the 8x8 set (first 128 glyphs;
  // the upper half follows in the same ROM table), 6 the 8x16 set.
  FarPointer FontInfo(uint8_t bh);

  // The BIOS data area, 0040:0000-00FF, and the video ROM image.
  std::array<uint8_t, 256>& DataArea() { return dataArea_; }
  const std::array<uint8_t, kRomSize>& Rom() const { return rom_; }

 private:
  Machine& machine_;
  std::array<uint8_t, 256> dataArea_{};
  std::array<uint8_t, kRomSize> rom_{};
};

}  // namespace pc
