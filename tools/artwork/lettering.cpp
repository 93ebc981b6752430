/*
 * Turns ROM font glyphs into pixels on a canvas or into one-bit masks for large lettering.
 * DrawText writes fixed cells straight to the canvas, while SetText builds a close-set mask that
 * the later steps each read and answer with a new one. Those steps may look past a mask's edges,
 * since Mask::On is false there, but Mask::Put checks nothing, so writers must stay within the
 * size they allocated.
 */
#include "lettering.hpp"

#include <algorithm>
#include <cmath>

#include "pc/bios/rom_fonts.hpp"

namespace art {

namespace {

constexpr int kCell = 8;

bool GlyphBit(uint8_t c, int x, int y) {
  // Each glyph row is one byte with its leftmost pixel in bit 7, so x and y must stay within 0..7.
  return (pc::kRomFont8x8[size_t(c) * kCell + size_t(y)] >> (7 - x)) & 1;
}

}  // namespace

int TextWidth(std::string_view text) { return kCell * int(text.size()); }

void DrawText(Canvas& canvas, int x, int y, std::string_view text, uint8_t colour) {
  for (char ch : text) {
    const auto c = static_cast<uint8_t>(ch);
    for (int j = 0; j < kCell; ++j) {
      for (int i = 0; i < kCell; ++i) {
        if (GlyphBit(c, i, j)) canvas.Set(x + i, y + j, colour);
      }
    }
    x += kCell;
  }
}

void DrawShadowedText(Canvas& canvas, int x, int y, std::string_view text, uint8_t colour,
                      uint8_t shadow) {
  // The shadow goes first so that the text covers it where they overlap.
  DrawText(canvas, x + 1, y + 1, text, shadow);
  DrawText(canvas, x, y, text, colour);
}

int CentredX(int left, int right, std::string_view text) {
  // An 18-character text between 0 and 319 starts at (320 - 144) / 2 = 88.
  return left + (right - left + 1 - TextWidth(text)) / 2;
}

Mask SetText(std::string_view text, int space) {
  struct Placed {
    uint8_t c;
    int first;  // first ink column
    int width;
  };
  std::vector<Placed> glyphs;
  int total = 0;
  for (char ch : text) {
    const auto c = static_cast<uint8_t>(ch);
    // These starting values mean no ink; last stays -1 for any blank glyph, which then gets the
    // width of a space.
    int first = kCell, last = -1;
    for (int x = 0; x < kCell; ++x) {
      for (int y = 0; y < kCell; ++y) {
        if (GlyphBit(c, x, y)) {
          first = std::min(first, x);
          last = std::max(last, x);
        }
      }
    }
    const Placed p = last < 0 ? Placed{c, 0, space} : Placed{c, first, last - first + 1};
    // This total must match how x advances in the second pass, or Put would write outside the
    // mask.
    if (!glyphs.empty()) total += 1;
    total += p.width;
    glyphs.push_back(p);
  }
  Mask m(std::max(total, 1), kCell);
  int x = 0;
  for (const auto& g : glyphs) {
    for (int i = 0; i < g.width; ++i) {
      for (int y = 0; y < kCell; ++y) {
        // A blank glyph can be wider than a cell when space exceeds 8, so columns past the cell
        // are not looked up.
        if (g.first + i < kCell && GlyphBit(g.c, g.first + i, y)) m.Put(x + i, y);
      }
    }
    x += g.width + 1;
  }
  return m;
}

Mask Scale2x(const Mask& m) {
  Mask out(2 * m.width, 2 * m.height);
  for (int y = 0; y < m.height; ++y) {
    for (int x = 0; x < m.width; ++x) {
      const bool p = m.On(x, y);
      const bool a = m.On(x, y - 1), b = m.On(x + 1, y), c = m.On(x - 1, y), d = m.On(x, y + 1);
      // A quarter takes its two adjoining neighbours' value only when they agree and each differs
      // from the neighbour opposite the other.
      const bool e0 = (c == a && c != d && a != b) ? a : p;
      const bool e1 = (a == b && a != c && b != d) ? b : p;
      const bool e2 = (d == c && d != b && c != a) ? c : p;
      const bool e3 = (b == d && b != a && d != c) ? d : p;
      if (e0) out.Put(2 * x, 2 * y);
      if (e1) out.Put(2 * x + 1, 2 * y);
      if (e2) out.Put(2 * x, 2 * y + 1);
      if (e3) out.Put(2 * x + 1, 2 * y + 1);
    }
  }
  return out;
}

Mask Scale3x(const Mask& m) {
  Mask out(3 * m.width, 3 * m.height);
  for (int y = 0; y < m.height; ++y) {
    for (int x = 0; x < m.width; ++x) {
      const bool a = m.On(x - 1, y - 1), b = m.On(x, y - 1), c = m.On(x + 1, y - 1);
      const bool d = m.On(x - 1, y), e = m.On(x, y), f = m.On(x + 1, y);
      const bool g = m.On(x - 1, y + 1), h = m.On(x, y + 1), i = m.On(x + 1, y + 1);
      bool o[9] = {e, e, e, e, e, e, e, e, e};
      // When the pixels above and below match, or those left and right, there is no corner to
      // round and the pixel becomes a plain 3x3 block.
      if (b != h && d != f) {
        o[0] = d == b ? d : e;
        o[1] = (d == b && e != c) || (b == f && e != a) ? b : e;
        o[2] = b == f ? f : e;
        o[3] = (d == b && e != g) || (d == h && e != a) ? d : e;
        o[5] = (b == f && e != i) || (h == f && e != c) ? f : e;
        o[6] = d == h ? d : e;
        o[7] = (d == h && e != i) || (h == f && e != g) ? h : e;
        o[8] = h == f ? f : e;
      }
      for (int k = 0; k < 9; ++k) {
        if (o[k]) out.Put(3 * x + k % 3, 3 * y + k / 3);
      }
    }
  }
  return out;
}

Mask Taper(const Mask& m, int x1, int x2, double amount) {
  Mask out = m;
  const double centre = (x1 + x2) / 2.0;
  for (int y = 0; y < m.height; ++y) {
    // Runs from 1 in the top row to 1 - amount in the bottom one, so amount must stay below 1. At
    // 0.5 a bottom pixel 10 columns from the centre is read from 20 columns out.
    const double squeeze = 1.0 - amount * y / std::max(1, m.height - 1);
    for (int x = x1; x <= x2; ++x) {
      const double from = centre + (x - centre) / squeeze;
      const int source = static_cast<int>(std::floor(from + 0.5));
      // Assigned directly because pixels copied from m must also be cleared. The source test keeps
      // neighbouring glyphs from being pulled into x1..x2, which must itself lie inside the mask.
      out.bits[size_t(y) * size_t(m.width) + size_t(x)] =
          m.On(source, y) && source >= x1 && source <= x2;
    }
  }
  return out;
}

Mask Pad(const Mask& m, int border) {
  Mask out(m.width + 2 * border, m.height + 2 * border);
  for (int y = 0; y < m.height; ++y) {
    for (int x = 0; x < m.width; ++x) {
      if (m.On(x, y)) out.Put(x + border, y + border);
    }
  }
  return out;
}

// The result keeps the size of m, so growth past its edges is lost unless the mask was padded by
// at least radius first.
Mask Grow(const Mask& m, int radius) {
  Mask out(m.width, m.height);
  for (int y = 0; y < m.height; ++y) {
    for (int x = 0; x < m.width; ++x) {
      bool on = false;
      for (int dy = -radius; dy <= radius && !on; ++dy) {
        for (int dx = -radius; dx <= radius && !on; ++dx) on = m.On(x + dx, y + dy);
      }
      if (on) out.Put(x, y);
    }
  }
  return out;
}

}  // namespace art
