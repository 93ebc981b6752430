// What the boot picture and the closing logo share: the flag and the
// large lettering.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "pictures.hpp"

namespace art {

// Paints two motifs straight onto a caller's canvas of palette indices: outlined lettering with a
// vertical colour fill, and a two-band flag waving from a pole. The colour lists made from one
// range, or from two joined end to end, have the form the lettering takes as its fill. Neither
// painter keeps state between calls, and both depend on paint order, since later pixels cover
// earlier ones.
std::vector<uint8_t> Colours(const Range& range) {
  std::vector<uint8_t> c;
  for (int i = 0; i < range.count; ++i) c.push_back(range.At(i));
  return c;
}

std::vector<uint8_t> Colours(const Range& top, const Range& bottom) {
  auto c = Colours(top);
  const auto b = Colours(bottom);
  c.insert(c.end(), b.begin(), b.end());
  return c;
}

// Padding leaves room for the outline, and starting one pixel up and left puts the shape's own
// corner back at (x, y). The fill needs at least one colour.
void PaintLettering(Canvas& canvas, const Mask& shape, int x, int y,
                    const std::vector<uint8_t>& fill, uint8_t outline, int shadowOffset,
                    const std::function<uint8_t(uint8_t)>& shade) {
  const int border = 1;
  const Mask body = Pad(shape, border);
  const Mask ring = Grow(body, 1);
  const int left = x - border, top = y - border;
  // The shadow goes down first so the lettering covers its overlap. It recolours what is already
  // on the canvas, once per pixel.
  if (shadowOffset > 0) {
    for (int j = 0; j < ring.height; ++j) {
      for (int i = 0; i < ring.width; ++i) {
        const int sx = left + i + shadowOffset, sy = top + j + shadowOffset;
        if (ring.On(i, j) && canvas.Inside(sx, sy)) canvas.Set(sx, sy, shade(canvas.Get(sx, sy)));
      }
    }
  }
  int first = body.height, last = -1;
  for (int j = 0; j < body.height; ++j) {
    for (int i = 0; i < body.width; ++i) {
      if (body.On(i, j)) {
        first = std::min(first, j);
        last = std::max(last, j);
      }
    }
  }
  for (int j = 0; j < ring.height; ++j) {
    for (int i = 0; i < ring.width; ++i) {
      if (!ring.On(i, j)) continue;
      if (!body.On(i, j)) {
        canvas.Set(left + i, top + j, outline);
        continue;
      }
      // Spreads the fill over the rows in use: with rows 2 to 10 and five colours, row 6 gives f =
      // 0.5 and k = 2. A single row takes the first colour and avoids dividing by zero.
      const double f = last > first ? double(j - first) / (last - first) : 0.0;
      const size_t k = std::min(fill.size() - 1, size_t(std::lround(f * double(fill.size() - 1))));
      canvas.Set(left + i, top + j, fill[k]);
    }
  }
}

void DrawFlag(Canvas& canvas, const Palette& splash, int x, int y, int clothWidth, int clothHeight,
              int poleBottom) {
  const Range white = splash.Ramp("flag.white");
  const Range red = splash.Ramp("flag.red");
  const uint8_t poleLight = splash.Index("pole.light");
  const uint8_t pole = splash.Index("pole");
  const uint8_t poleDark = splash.Index("pole.dark");

  // The cloth: each column lifted by a travelling wave that grows away from
  // the pole; its slope decides how much light the column catches.
  const double wave = clothWidth * 0.62;
  // Wave height at full reach; reach runs from 0.2 at the pole towards 1.
  const double amplitude = clothHeight * 0.11;
  const double tau = 2 * std::numbers::pi;
  auto lift = [&](int u) {
    const double reach = 0.2 + 0.8 * u / clothWidth;
    return amplitude * reach * std::sin(tau * u / wave + 0.9);
  };
  for (int u = 0; u < clothWidth; ++u) {
    const double reach = 0.2 + 0.8 * u / clothWidth;
    // The phase must match the one in lift, or the shading slides off the folds.
    const double slope = std::cos(tau * u / wave + 0.9) * reach;
    const double light = std::clamp(0.62 + 0.42 * slope, 0.0, 1.0);
    const int top = y + int(std::lround(lift(u)));
    for (int v = 0; v < clothHeight; ++v) {
      const bool upper = v < clothHeight / 2;
      const Range& band = upper ? white : red;
      // A touch darker towards the hem of each band.
      const double inBand = upper ? double(v) / (clothHeight / 2)
                                  : double(v - clothHeight / 2) / (clothHeight - clothHeight / 2);
      // The first three columns belong to the pole. Light stays at 0.2 or more, so the fraction
      // cannot fall below 0.08.
      canvas.Set(x + 3 + u, top + v, band.AtFraction(light - 0.12 * inBand));
    }
  }

  // The pole with a knob, standing a little taller than the cloth.
  const int poleTop = y - 6;
  for (int py = poleTop; py <= poleBottom; ++py) {
    canvas.Set(x, py, poleLight);
    canvas.Set(x + 1, py, pole);
    canvas.Set(x + 2, py, poleDark);
  }
  const uint8_t knob[5][5] = {
      {0, 1, 1, 1, 0}, {1, 1, 1, 2, 2}, {1, 1, 2, 2, 3}, {1, 2, 2, 3, 3}, {0, 2, 3, 3, 0}};
  const uint8_t knobColour[4] = {0, poleLight, pole, poleDark};
  for (int j = 0; j < 5; ++j) {
    for (int i = 0; i < 5; ++i) {
      // Zeros leave the background showing; the knob is centred on the pole's middle column and
      // ends just above its top.
      if (knob[j][i]) canvas.Set(x - 1 + i, poleTop - 5 + j, knobColour[knob[j][i]]);
    }
  }
}

}  // namespace art
