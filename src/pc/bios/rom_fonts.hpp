#pragma once
// The ROM character sets of the video BIOS, code page 437, one byte per glyph
// row, the leftmost pixel in bit 7.
#include <array>
#include <cstdint>

namespace pc {
extern const std::array<uint8_t, 256 * 8> kRomFont8x8;
extern const std::array<uint8_t, 256 * 14> kRomFont8x14;
extern const std::array<uint8_t, 256 * 16> kRomFont8x16;
}  // namespace pc
