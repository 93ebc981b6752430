// The drive window's picture (OKNO.RAW, 199 x 110): four tape drives and two
// CD drives, each inside the rectangle the window tests for it. The program
// draws the picture with its pixel (i, j), counted from 0, at screen
// (71 + i, 31 + j), so a screen rectangle (x1, y1)-(x2, y2) is picture
// columns x1 - 71 .. x2 - 71 and rows y1 - 31 .. y2 - 31.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "pictures.hpp"

namespace art {

namespace {

constexpr int kWidth = 199;
constexpr int kHeight = 110;
constexpr int kLeft = 71;  // where the picture's first pixel lands on screen
constexpr int kTop = 31;

struct Drive {
  const char* letter;
  bool cd;
  int x1, y1, x2, y2;  // screen rectangle, both corners inside
};
constexpr Drive kDrives[] = {
    {"A:", false, 70, 31, 114, 71},  {"B:", false, 115, 31, 159, 71},
    {"C:", false, 160, 31, 204, 71}, {"D:", false, 205, 31, 250, 71},
    {"E:", true, 70, 81, 114, 121},  {"F:", true, 115, 81, 159, 121},
};

// A compact disc half out of its slot: silver with a rainbow glint, lit from
// the upper left; the lower half is hidden by the drive drawn over it.
void DrawDisc(Canvas& c, const Palette& p, int cx, int cy, int radius, int lowestRow) {
  const Range silver = p.Ramp("okno.disc");
  const Range sheen = p.Ramp("okno.sheen");
  const uint8_t rim = p.Index("okno.disc.rim");
  const uint8_t hub = p.Index("okno.disc.hub");
  const uint8_t back = p.Index("okno.back");
  for (int y = cy - radius; y <= std::min(cy + radius, lowestRow); ++y) {
    for (int x = cx - radius; x <= cx + radius; ++x) {
      const double dx = x - cx + 0.5, dy = y - cy + 0.5;
      const double r = std::sqrt(dx * dx + dy * dy);
      if (r > radius) continue;
      uint8_t colour;
      if (r > radius - 1.2) {
        colour = rim;
      } else if (r < 2.2) {
        colour = back;
      } else if (r < 4.6) {
        colour = hub;
      } else {
        // Two bright sectors across the centre, as a disc catches a lamp.
        const double angle = std::atan2(dy, dx);
        const double glint = std::pow(std::abs(std::cos(angle + std::numbers::pi / 4)), 3);
        const double f = (r - 4.6) / (radius - 5.8);
        if (glint > 0.55) {
          colour = sheen.AtFraction(f);
        } else {
          colour = silver.AtFraction(0.25 + 0.75 * glint);
        }
      }
      c.Set(x, y, colour);
    }
  }
}

}  // namespace

Canvas DrawDriveWindow(const Palette& p, const SpriteSheet& sprites) {
  Canvas c(kWidth, kHeight, p.Index("okno.back"));
  const uint8_t text = p.Index("okno.text");
  const Sprite& tape = sprites.Get("tape-drive");
  const Sprite& cd = sprites.Get("cd-drive");

  for (const auto& d : kDrives) {
    const int x1 = d.x1 - kLeft, y1 = d.y1 - kTop, x2 = d.x2 - kLeft, y2 = d.y2 - kTop;
    // Picture column -1 is the window's frame: a rectangle starting on it
    // starts one column further in.
    const int left = std::max(x1, 0);
    const int width = x2 - left + 1;
    const Sprite& unit = d.cd ? cd : tape;
    const int ux = left + (width - unit.width) / 2;
    // The drive (and the half disc above a CD drive) and its letter, centred
    // top to bottom.
    const int discRadius = 13;
    const int above = d.cd ? discRadius - 1 : 0;
    const int height = above + unit.height + 3 + 8;
    const int uy = y1 + (y2 - y1 + 1 - height) / 2 + above;
    const int labelY = uy + unit.height + 3;
    if (d.cd) DrawDisc(c, p, ux + unit.width / 2, uy + 1, discRadius, uy);
    c.Blit(unit, ux, uy);
    DrawText(c, left + (width - TextWidth(d.letter)) / 2, labelY, d.letter, text);
  }

  DrawText(c, 2, 41, "Plyty kompaktowe:", text);
  DrawText(c, 94, 60, "Wybierz naped", p.Index("okno.hint"));
  DrawText(c, 94, 72, "i kliknij go.", p.Index("okno.hint"));

  // A status bar along the bottom.
  const uint8_t light = p.Index("okno.bar.light"), face = p.Index("okno.bar");
  const uint8_t shadow = p.Index("okno.bar.shadow");
  c.Fill(0, 95, kWidth - 1, kHeight - 1, face);
  c.HLine(0, kWidth - 1, 95, light);
  c.Sunken(2, 97, 98, 108, light, face, shadow);
  c.Sunken(101, 97, kWidth - 3, 108, light, face, shadow);
  DrawText(c, 6, 99, "6 napedow", text);
  DrawText(c, 105, 99, "0 KB wolne", text);
  return c;
}

}  // namespace art
