// Cuts the 8x8, 8x14 and 8x16 code page 437 character sets out of a VGA BIOS
// image and writes them as a C++ source file. Each table is found by its
// smiley (code 1), whose rows are the same in every IBM-compatible BIOS.
#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct FontTable {
  const char* name;
  int height;
  std::vector<uint8_t> smiley;
};

long FindTable(const std::vector<uint8_t>& image, const FontTable& table) {
  const auto& s = table.smiley;
  long found = -1;
  for (size_t i = 0; i + s.size() <= image.size(); ++i) {
    if (std::equal(s.begin(), s.end(), image.begin() + i)) {
      if (found >= 0) return -2;  // ambiguous
      found = static_cast<long>(i);
    }
  }
  if (found < table.height) return -1;
  long start = found - table.height;  // glyph 0 precedes the smiley
  if (start + 256L * table.height > static_cast<long>(image.size())) return -1;
  return start;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s VGABIOS.bin OUT.cpp\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot open %s\n", argv[0], argv[1]);
    return 1;
  }
  std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  const FontTable tables[] = {
      {"kRomFont8x8", 8, {0x7E, 0x81, 0xA5, 0x81, 0xBD, 0x99, 0x81, 0x7E}},
      {"kRomFont8x14", 14, {0x00, 0x00, 0x7E, 0x81, 0xA5, 0x81, 0x81, 0xBD, 0x99, 0x81, 0x7E, 0x00, 0x00, 0x00}},
      {"kRomFont8x16",
       16,
       {0x00, 0x00, 0x7E, 0x81, 0xA5, 0x81, 0x81, 0xBD, 0x99, 0x81, 0x81, 0x7E, 0x00, 0x00, 0x00, 0x00}},
  };

  std::string out =
      "// Generated from a VGA BIOS image by vexil97-romfont; do not edit.\n"
      "#include \"pc/bios/rom_fonts.hpp\"\n\nnamespace pc {\n";
  for (const auto& t : tables) {
    long start = FindTable(image, t);
    if (start < 0) {
      std::fprintf(stderr, "%s: the %dx%d... table of %s not found in %s\n", argv[0], 8, t.height, t.name,
                   argv[1]);
      return 1;
    }
    out += "const std::array<uint8_t, " + std::to_string(256 * t.height) + "> " + t.name + " = {\n";
    for (int i = 0; i < 256 * t.height; ++i) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "0x%02X,", image[start + i]);
      out += buf;
      out += (i % t.height == t.height - 1) ? "\n" : "";
    }
    out += "};\n";
  }
  out += "}  // namespace pc\n";

  std::ofstream o(argv[2], std::ios::binary);
  o << out;
  if (!o) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
    return 1;
  }
  return 0;
}
