#pragma once
// Lettering with the ROM 8x8 character set: text as the system draws it,
// and large text made from the same glyphs.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "canvas.hpp"

namespace art {

// A one-bit picture: the shape of a piece of lettering.
struct Mask {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bits;

  Mask(int w, int h) : width(w), height(h), bits(size_t(w) * size_t(h), 0) {}
  bool On(int x, int y) const {
    return x >= 0 && y >= 0 && x < width && y < height &&
           bits[size_t(y) * size_t(width) + size_t(x)];
  }
  void Put(int x, int y) { bits[size_t(y) * size_t(width) + size_t(x)] = 1; }
};

// Fixed 8-pixel cells, transparent background: the system's own text look.
int TextWidth(std::string_view text);
void DrawText(Canvas& canvas, int x, int y, std::string_view text, uint8_t colour);
// The text in shadow one pixel right of and below (x, y), then in colour.
void DrawShadowedText(Canvas& canvas, int x, int y, std::string_view text, uint8_t colour,
                      uint8_t shadow);
// x where a text is centred between left and right (inclusive).
int CentredX(int left, int right, std::string_view text);

// The glyphs set close: each glyph trimmed to its ink with one blank column
// between glyphs, a space as wide as `space`.
Mask SetText(std::string_view text, int space = 4);

// Edge-smoothing enlargements of a mask (the Scale2x and Scale3x rules:
// corners are rounded where two neighbouring edges meet, never blurred).
Mask Scale2x(const Mask& m);
Mask Scale3x(const Mask& m);
// Columns x1..x2 of the mask drawn in towards their middle, more and more
// down the rows, by `amount` of their width at the bottom: a U-like glyph
// (the ROM font's V) becomes a V.
Mask Taper(const Mask& m, int x1, int x2, double amount);
// The mask with `border` empty pixels added on every side.
Mask Pad(const Mask& m, int border);
// The mask widened by `radius` pixels in all eight directions.
Mask Grow(const Mask& m, int radius);

}  // namespace art
