#pragma once
// The files the system reads: SCR screen pictures (four plane blocks and a
// palette), RAW pictures (one byte a pixel) and JASC-PAL palette files.
#include <string>

#include "assets.hpp"
#include "canvas.hpp"

namespace art {

void WriteScr(const std::string& path, const Canvas& picture, const Dac& dac);
void WriteRaw(const std::string& path, const Canvas& picture);
// Eight-bit values, each six-bit colour widened as round(c x 255 / 63), so
// the system's division by 4 gives the six-bit colour back; CR LF lines.
void WriteJascPalette(const std::string& path, const Dac& dac);

}  // namespace art
