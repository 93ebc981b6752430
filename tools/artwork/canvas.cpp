/*
 * Draws rectangles, bevels and sprites on an indexed picture. Lines, frames and panels all come
 * down to Fill, which clips their corners once, while Blit clips pixel by pixel through Set.
 */
#include "canvas.hpp"

#include <algorithm>

#include "assets.hpp"

namespace art {

void Canvas::Fill(int x1, int y1, int x2, int y2, uint8_t colour) {
  // Clipping only shrinks the rectangle, so one wholly outside the canvas leaves the loops empty.
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, width - 1);
  y2 = std::min(y2, height - 1);
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) pixels[size_t(y) * size_t(width) + size_t(x)] = colour;
  }
}

void Canvas::Frame(int x1, int y1, int x2, int y2, uint8_t colour) {
  HLine(x1, x2, y1, colour);
  HLine(x1, x2, y2, colour);
  VLine(x1, y1, y2, colour);
  VLine(x2, y1, y2, colour);
}

void Canvas::Panel(int x1, int y1, int x2, int y2, uint8_t light, uint8_t face, uint8_t shadow) {
  Fill(x1, y1, x2 - 1, y2 - 1, face);
  HLine(x1, x2, y1, light);
  VLine(x1, y1, y2, light);
  HLine(x1 + 1, x2, y2, shadow);
  VLine(x2, y1 + 1, y2, shadow);
}

void Canvas::Sunken(int x1, int y1, int x2, int y2, uint8_t light, uint8_t face, uint8_t shadow) {
  // With the two colours swapped, the corners (x2, y1) and (x1, y2) take the shadow.
  Panel(x1, y1, x2, y2, shadow, face, light);
}

void Canvas::Blit(const Sprite& sprite, int x, int y) {
  for (int j = 0; j < sprite.height; ++j) {
    for (int i = 0; i < sprite.width; ++i) {
      const int c = sprite.At(i, j);
      if (c >= 0) Set(x + i, y + j, static_cast<uint8_t>(c));
    }
  }
}

}  // namespace art
