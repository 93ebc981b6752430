#pragma once
// An 8-bit indexed picture and the few drawing operations the artwork needs.
// Rectangles include both corners; everything is clipped to the canvas.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace art {

struct Sprite;

struct Canvas {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // rows top to bottom

  Canvas(int w, int h, uint8_t fill) : width(w), height(h), pixels(size_t(w) * size_t(h), fill) {}

  bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
  uint8_t Get(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  void Set(int x, int y, uint8_t colour) {
    if (Inside(x, y)) pixels[size_t(y) * size_t(width) + size_t(x)] = colour;
  }

  void Fill(int x1, int y1, int x2, int y2, uint8_t colour);
  void HLine(int x1, int x2, int y, uint8_t colour) { Fill(x1, y, x2, y, colour); }
  void VLine(int x, int y1, int y2, uint8_t colour) { Fill(x, y1, x, y2, colour); }
  void Frame(int x1, int y1, int x2, int y2, uint8_t colour);
  // A bevelled panel with the system's own look: face inside, light top and
  // left edges, shadow bottom and right edges; (x2, y1) and (x1, y2) light.
  void Panel(int x1, int y1, int x2, int y2, uint8_t light, uint8_t face, uint8_t shadow);
  // The same edges around a sunken face: shadow top and left, light below.
  void Sunken(int x1, int y1, int x2, int y2, uint8_t light, uint8_t face, uint8_t shadow);
  // Draws the sprite's opaque pixels with its top-left corner at (x, y).
  void Blit(const Sprite& sprite, int x, int y);
};

}  // namespace art
