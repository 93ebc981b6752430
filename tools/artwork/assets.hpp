#pragma once
// The text sources of the pictures: palettes and pixel-art sprites.
//
// A palette file lists six-bit colours (0..63, as the VGA DAC takes them):
//   colour NAME INDEX R G B
//   ramp NAME FIRST LAST R G B R G B [R G B ...]
//   alias NAME OTHER
// A ramp spreads its colour stops evenly over FIRST..LAST and blends between
// them. Entries no line names stay black; an entry named twice is an error.
//
// A sprite file holds a key and sprites drawn with its characters:
//   key C NAME       the character C draws the palette colour NAME
//   key C clear      the character C leaves the picture as it is
//   sprite NAME
//   ...rows of key characters, all of one length...
//   end
// '#' starts a comment line outside a sprite's rows.
#include <array>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace art {

struct AssetError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using Dac = std::array<uint8_t, 768>;

struct Range {
  int first = 0;
  int count = 0;
  uint8_t At(int i) const { return static_cast<uint8_t>(first + i); }
  // The entry at a fraction 0..1 of the way along the range.
  uint8_t AtFraction(double f) const;
};

class Palette {
 public:
  static Palette Load(const std::string& path);

  uint8_t Index(const std::string& name) const;
  Range Ramp(const std::string& name) const;
  const Dac& Colours() const { return dac_; }
  // Entries not used by any line.
  std::vector<int> Unassigned() const;

 private:
  std::string path_;
  Dac dac_{};
  std::array<bool, 256> assigned_{};
  std::map<std::string, uint8_t> names_;
  std::map<std::string, Range> ramps_;
};

struct Sprite {
  std::string name;
  int width = 0;
  int height = 0;
  std::vector<int16_t> cells;  // palette index, or -1 where the sprite is clear
  int At(int x, int y) const { return cells[size_t(y) * size_t(width) + size_t(x)]; }
};

class SpriteSheet {
 public:
  static SpriteSheet Load(const std::string& path, const Palette& palette);
  const Sprite& Get(const std::string& name) const;

 private:
  std::string path_;
  std::map<std::string, Sprite> sprites_;
};

}  // namespace art
