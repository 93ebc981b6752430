#pragma once
// Indexed (palette) PNG files, read and written through libpng. Only the
// palette kind is taken: a picture of the system is palette indices, and a
// converted picture must keep every index as it was.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pack {

struct IndexedImage {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;  // width x height indices, rows top to bottom
  // 8-bit red, green, blue; the entries past paletteSize are black.
  std::array<std::array<uint8_t, 3>, 256> palette{};
  int paletteSize = 0;
};

// Reads an indexed PNG of any bit depth up to 8 (smaller depths are widened
// to one byte per pixel); throws ToolError for anything else.
IndexedImage ReadIndexedPng(const std::string& path);

// Writes an 8-bit indexed PNG with all 256 palette entries.
void WriteIndexedPng(const std::string& path, const IndexedImage& image);

}  // namespace pack
