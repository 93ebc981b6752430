// vexil97-artwork: draws the pictures of Vexil 97 from their sources in
// assets/pictures and writes them in the formats the system reads.
//
//   vexil97-artwork ASSET_DIR OUT_DIR
//
// writes OUT_DIR/vexl97.scr (boot), pulpit.scr (desktop), OKNO.RAW (the
// drive window's picture), logow.raw and logow.pal (the closing logo).
#include <cstdio>
#include <exception>
#include <string>

#include "formats.hpp"
#include "pictures.hpp"

namespace {

// Every pixel must show a colour its palette gives on purpose: an index no
// palette line names is black by accident.
void CheckColours(const char* what, const art::Canvas& picture, const art::Palette& palette) {
  const auto unnamed = palette.Unassigned();
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const int c = picture.Get(x, y);
      for (int u : unnamed) {
        if (u == c) {
          throw art::AssetError(std::string(what) + ": pixel (" + std::to_string(x) + ", " +
                                std::to_string(y) + ") has colour " + std::to_string(c) +
                                ", which the palette does not give");
        }
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vexil97-artwork ASSET_DIR OUT_DIR\n");
    return 2;
  }
  const std::string assets = argv[1];
  const std::string out = argv[2];
  try {
    const auto splash = art::Palette::Load(assets + "/splash.palette");
    const auto desktop = art::Palette::Load(assets + "/desktop.palette");
    const auto icons = art::SpriteSheet::Load(assets + "/icons.sprites", desktop);
    const auto drives = art::SpriteSheet::Load(assets + "/drives.sprites", desktop);

    const auto boot = art::DrawBootPicture(splash);
    CheckColours("vexl97.scr", boot, splash);
    art::WriteScr(out + "/vexl97.scr", boot, splash.Colours());

    const auto pulpit = art::DrawDesktop(desktop, icons);
    CheckColours("pulpit.scr", pulpit, desktop);
    art::WriteScr(out + "/pulpit.scr", pulpit, desktop.Colours());

    const auto window = art::DrawDriveWindow(desktop, drives);
    CheckColours("OKNO.RAW", window, desktop);
    art::WriteRaw(out + "/OKNO.RAW", window);

    const auto logo = art::DrawClosingLogo(splash);
    CheckColours("logow.raw", logo, splash);
    art::WriteRaw(out + "/logow.raw", logo);
    art::WriteJascPalette(out + "/logow.pal", splash.Colours());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vexil97-artwork: %s\n", e.what());
    return 1;
  }
  return 0;
}
