// The desktop (pulpit.scr): colour 2 all over, four icons in their hotspots,
// and the start bar as the program itself draws it when the pointer is on it.
#include "pictures.hpp"

namespace art {

namespace {

constexpr int kScreenWidth = 376;
constexpr int kScreenHeight = 308;

// The icons' hotspots as the desktop loop tests them (both corners inside).
// The runaway icon is carried off as the block x1..x1 + 51 by y1..y2 - 1 and
// its old place cleared as x1..x2 - 1 by y1..y2 - 1, so it keeps inside that.
struct Hotspot {
  const char* sprite;
  const char* label;
  int x1, y1, x2, y2;
};
constexpr Hotspot kIcons[] = {
    {"computer", "Dyski", 7, 7, 50, 40},
    {"moneybag", "Kasa", 1, 45, 49, 89},
    {"secrets", "Tajne", 1, 91, 50, 130},
    {"mail", "Poczta", 1, 136, 50, 180},
};
constexpr int kLabelHeight = 9;  // eight glyph rows and the shadow's row

// The start bar: the panel and the start button exactly as the desktop loop
// paints them when the pointer is over the bar. Below it, where the loop
// never paints, a thin rail of the same colours, so the bar's bottom edge
// reads as a groove whether the bar is raised or painted over.
void DrawStartBar(Canvas& c, const Palette& p) {
  const uint8_t light = p.Index("ui.light"), face = p.Index("ui.face");
  const uint8_t shadow = p.Index("ui.shadow"), dark = p.Index("ui.dark");
  const uint8_t text = p.Index("ui.text");
  c.Panel(0, 291, 375, 304, light, face, shadow);
  const std::string label = "Jadlospis";
  const int x = 1, y = 292;
  c.Panel(x, y, x + TextWidth(label) + 2, y + kLabelHeight + 1, light, face, dark);
  DrawShadowedText(c, x + 1, y + 1, label, text, shadow);
  c.HLine(0, 375, 305, light);
  c.HLine(0, 375, 306, face);
  c.HLine(0, 375, 307, shadow);
}

}  // namespace

Canvas DrawDesktop(const Palette& p, const SpriteSheet& icons) {
  Canvas c(kScreenWidth, kScreenHeight, p.Index("desktop"));
  for (const auto& icon : kIcons) {
    const Sprite& s = icons.Get(icon.sprite);
    const int width = icon.x2 - icon.x1 + 1, height = icon.y2 - icon.y1 + 1;
    const int gap = (height - s.height - kLabelHeight) / 3;
    const int top = icon.y1 + gap;
    c.Blit(s, icon.x1 + (width - s.width) / 2, top);
    const std::string label = icon.label;
    DrawShadowedText(c, icon.x1 + (width - 1 - TextWidth(label)) / 2, top + s.height + gap, label,
                     p.Index("icon.label"), p.Index("icon.label.shadow"));
  }
  DrawStartBar(c, p);
  return c;
}

}  // namespace art
