#pragma once
// The pictures of the system, each drawn from its sources in assets/pictures.
#include <functional>
#include <vector>

#include "assets.hpp"
#include "canvas.hpp"
#include "lettering.hpp"

namespace art {

// The boot picture (vexl97.scr) and the closing logo (logow.raw), both in the
// splash palette.
Canvas DrawBootPicture(const Palette& splash);
Canvas DrawClosingLogo(const Palette& splash);

// The desktop (pulpit.scr) and the drive window's picture (OKNO.RAW), both in
// the desktop palette.
Canvas DrawDesktop(const Palette& desktop, const SpriteSheet& icons);
Canvas DrawDriveWindow(const Palette& desktop, const SpriteSheet& drives);

// Shared by the boot picture and the logo.

// The Vexil flag: white over red, waving from a pole at x; the cloth's top
// left corner at (x + 3, y), the pole reaching down to row poleBottom.
void DrawFlag(Canvas& canvas, const Palette& splash, int x, int y, int clothWidth, int clothHeight,
              int poleBottom);

// Large lettering: the shape filled top to bottom with the colours of `fill`,
// ringed with `outline`, over a drop shadow `shadowOffset` pixels down and
// right that turns each pixel under it into shade(pixel).
void PaintLettering(Canvas& canvas, const Mask& shape, int x, int y,
                    const std::vector<uint8_t>& fill, uint8_t outline, int shadowOffset,
                    const std::function<uint8_t(uint8_t)>& shade);

// The colours of a range, in order, for PaintLettering.
std::vector<uint8_t> Colours(const Range& range);
std::vector<uint8_t> Colours(const Range& top, const Range& bottom);

}  // namespace art
