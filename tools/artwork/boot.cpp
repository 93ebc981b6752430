// The boot picture (vexl97.scr) and the closing logo (logow.raw).
#include "pictures.hpp"

namespace art {

namespace {

constexpr int kScreenWidth = 376;
constexpr int kScreenHeight = 308;
constexpr int kBarTop = 295;  // rows 295..307 belong to the progress bar

// "Vexil" in chrome and "97" in fire, set side by side.
struct Title {
  Mask name;
  Mask number;
  int gap;
  int Width() const { return name.width + gap + number.width; }
};

Title MakeTitle(bool large) {
  const int scale = large ? 6 : 4;
  auto enlarge = [&](const Mask& m) { return large ? Scale2x(Scale3x(m)) : Scale2x(Scale2x(m)); };
  // The ROM font's V is a U with a pointed foot; drawn in, it reads as a V.
  const Mask v = SetText("V");
  const Mask name = Taper(enlarge(SetText("Vexil")), 0, v.width * scale - 1, 0.5);
  return {name, enlarge(SetText("97")), large ? 14 : 10};
}

void PaintTitle(Canvas& canvas, const Palette& p, const Title& t, int x, int y, int shadow,
                const std::function<uint8_t(uint8_t)>& shade) {
  const auto chrome = Colours(p.Ramp("chrome.sky"), p.Ramp("chrome.ground"));
  const auto fire = Colours(p.Ramp("fire"));
  const uint8_t outline = p.Index("letter.outline");
  PaintLettering(canvas, t.name, x, y, chrome, outline, shadow, shade);
  PaintLettering(canvas, t.number, x + t.name.width + t.gap, y, fire, outline, shadow, shade);
}

}  // namespace

Canvas DrawBootPicture(const Palette& p) {
  Canvas c(kScreenWidth, kScreenHeight, p.Index("black"));
  const Range sky = p.Ramp("sky");
  const Range skyShadow = p.Ramp("sky.shadow");
  for (int y = 0; y < kBarTop; ++y)
    c.HLine(0, kScreenWidth - 1, y, sky.AtFraction(double(y) / (kBarTop - 1)));
  // A shadow darkens the sky it falls on, row for row.
  auto shade = [&](uint8_t under) {
    if (under >= sky.first && under < sky.first + sky.count) {
      return skyShadow.At(under - sky.first);
    }
    return under;
  };

  DrawFlag(c, p, 144, 30, 84, 54, 112);

  const Mask vendor = Scale2x(SetText("Trovalux"));
  PaintLettering(c, vendor, (kScreenWidth - vendor.width) / 2, 124, Colours(p.Ramp("gold")),
                 p.Index("letter.outline"), 2, shade);

  const Title title = MakeTitle(true);
  PaintTitle(c, p, title, (kScreenWidth - title.Width()) / 2, 150, 4, shade);

  const std::string tagline = "System operacyjny przyszlosci";
  DrawShadowedText(c, CentredX(0, kScreenWidth - 1, tagline), 222, tagline, p.Index("tagline"),
                   p.Index("letter.outline"));
  const std::string copyright = "Copyright (C) 1995-1997 Trovalux";
  DrawText(c, CentredX(0, kScreenWidth - 1, copyright), 276, copyright, p.Index("copyright"));

  // A groove above the bar.
  c.HLine(0, kScreenWidth - 1, kBarTop - 2, p.Index("rule.dark"));
  c.HLine(0, kScreenWidth - 1, kBarTop - 1, p.Index("rule.light"));
  return c;
}

Canvas DrawClosingLogo(const Palette& p) {
  // The picture lands one pixel right of and below where it is drawn from,
  // and its last row falls below the screen: a black margin keeps all of it.
  constexpr int kWidth = 320, kHeight = 200;
  Canvas c(kWidth, kHeight, p.Index("black"));
  const uint8_t glow = p.Index("logo.shadow");
  auto shade = [&](uint8_t under) { return under == p.Index("black") ? glow : under; };

  DrawFlag(c, p, 136, 20, 46, 30, 66);

  const Mask vendor = SetText("Trovalux");
  PaintLettering(c, vendor, (kWidth - vendor.width) / 2, 74, Colours(p.Ramp("gold")),
                 p.Index("letter.outline"), 1, shade);

  const Title title = MakeTitle(false);
  PaintTitle(c, p, title, (kWidth - title.Width()) / 2, 88, 2, shade);

  const uint8_t text = p.Index("shutdown.text");
  const std::string line1 = "Teraz mozesz bezpiecznie";
  const std::string line2 = "wylaczyc komputer.";
  DrawText(c, CentredX(0, kWidth - 2, line1), 146, line1, text);
  DrawText(c, CentredX(0, kWidth - 2, line2), 158, line2, text);
  return c;
}

}  // namespace art
