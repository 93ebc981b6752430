#pragma once
// The video BIOS's mode set for the two modes the system uses: 03h (80x25
// colour text, 9-dot characters, 400 lines) and 13h (320x200, 256 colours,
// chain-4). Loads every register, the DAC, the font and clears memory.
#include <cstdint>

#include "pc/vga/vga.hpp"

namespace pc {

inline constexpr uint8_t kVideoModeText80x25 = 0x03;
inline constexpr uint8_t kVideoMode320x200x256 = 0x13;

// Returns false, leaving the adapter untouched, for any other mode.
bool ProgramVideoMode(Vga& vga, uint8_t mode);

}  // namespace pc
