/*
 * Writes pictures and palettes to disk. Each writer builds its whole file in memory before Save
 * opens the path, so a width that WriteScr rejects leaves an existing file untouched.
 */
#include "formats.hpp"

#include <fstream>

namespace art {

namespace {

void Save(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // Tested after close, so a failed open, write or final flush all end here.
  if (!out) throw AssetError("cannot write " + path);
}

// Adding 31 rounds to the nearest: 32 gives 8191 / 63 = 130, and 130 / 4 is 32 again.
int Widen(int c6) { return (c6 * 255 + 31) / 63; }

}  // namespace

void WriteScr(const std::string& path, const Canvas& picture, const Dac& dac) {
  if (picture.width % 4 != 0) throw AssetError(path + ": the width is not a multiple of 4");
  const int w = picture.width / 4;
  const int h = picture.height;
  std::string bytes;
  bytes += static_cast<char>(w & 0xFF);
  bytes += static_cast<char>(w >> 8);
  bytes += static_cast<char>(h & 0xFF);
  bytes += static_cast<char>(h >> 8);
  bytes += '\1';
  bytes.append(reinterpret_cast<const char*>(dac.data()), dac.size());
  for (int plane = 0; plane < 4; ++plane) {
    for (int y = 0; y < h; ++y) {
      // Plane 1 takes columns 1, 5, 9 and so on; a width of 376 gives 94 bytes a row in each
      // plane.
      for (int x = plane; x < picture.width; x += 4) bytes += static_cast<char>(picture.Get(x, y));
    }
  }
  Save(path, bytes);
}

void WriteRaw(const std::string& path, const Canvas& picture) {
  Save(path, std::string(picture.pixels.begin(), picture.pixels.end()));
}

void WriteJascPalette(const std::string& path, const Dac& dac) {
  std::string text = "JASC-PAL\r\n0100\r\n256\r\n";
  for (size_t i = 0; i < 256; ++i) {
    text += std::to_string(Widen(dac[3 * i])) + " " + std::to_string(Widen(dac[3 * i + 1])) + " " +
            std::to_string(Widen(dac[3 * i + 2])) + "\r\n";
  }
  Save(path, text);
}

}  // namespace art
