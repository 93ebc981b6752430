// The start menu and its two fake crashes.
#include <cmath>

#include "display/vidmode.hpp"
#include "effects/fire.hpp"
#include "input/mouse.hpp"
#include "music/modplay.hpp"
#include "shell/shell.hpp"
#include "text/textrend.hpp"
#include "widgets/popup.hpp"

namespace vexil {

namespace {
constexpr uint8_t kDesktopColour = 2;
constexpr uint8_t kChoosingButtons = 3;  // left or right
constexpr uint16_t kFlashValue = 25;
constexpr int kWobbleFrames = 401;
constexpr uint16_t kInputStatus = 0x3DA;
constexpr uint8_t kVerticalRetrace = 0x08;

enum StartItem : uint16_t { kDema = 1, kIntra = 2, kMuzyczki = 3, kUzytki = 4, kZakoncz = 5 };
}  // namespace

void Shell::ShowStartMenu() {
  PopupMenu& menu = m_.menu;
  const VideoMode& v = m_.video;
  menu.MenuInit(v.UiLight, v.UiFace, v.UiDark, v.UiShadow, v.UiText, v.UiShadow, kChoosingButtons);
  menu.MenuAddItem(kDema, "Dema", 'd');
  menu.MenuAddItem(kIntra, "Intra", 'i');
  menu.MenuAddItem(kMuzyczki, "Muzyczki", 'm');
  menu.MenuAddItem(kUzytki, "Uzytki", 'u');
  menu.MenuAddItem(kZakoncz, "Zakoncz", 'z');
  m_.mouse.HidePointer();
  menu.MenuShow(0, 243);
  const uint16_t choice = menu.MenuRun();  // shows the pointer again
  if (PassRandom == kFlashValue) {
    m_.palette.BlackOutPalette();
    m_.palette.FadeInPalette(DesktopPalette);
    PassRandom = 0;  // the loop's own test does not flash again this pass
  }
  menu.MenuClose();
  switch (choice) {
    case kDema: RunDema(); break;
    case kIntra: RunIntra();
    case kZakoncz: CloseWithLogo(5000);
    default: break;  // Esc, "Muzyczki" and "Uzytki" only close the menu
  }
  m_.mouse.HidePointer();
  m_.draw.FillBox(0, 243, 69, 291, kDesktopColour);
  m_.mouse.ShowPointer();
}

void Shell::RunDema() {
  m_.mouse.HidePointer();
  for (int i = 0; i < kWobbleFrames; ++i) {
    // The desktop stretches downwards and back: each pixel row shows on
    // v + 1 scan lines, v swinging between 1 and 29.
    const auto v = static_cast<uint16_t>(std::lround(std::sin(i / 20.0) * 14 + 16) - 1);
    m_.palette.SetMaxScanLine(v);
    while ((machine_.In(kInputStatus) & kVerticalRetrace) == 0) {
    }
    while ((machine_.In(kInputStatus) & kVerticalRetrace) != 0) {
    }
  }
  m_.palette.SetMaxScanLine(0);
  m_.text.DrawShadowedText(100, 176, 18, 19, "Protection Fault");
  for (int i = 0; i <= 255; ++i) {
    m_.palette.SetDacColour(18, 63, static_cast<uint8_t>(i), 0);
    m_.palette.SetDacColour(19, 0, static_cast<uint8_t>(i), 0);
  }
  m_.draw.FillBox(100, 176, 240, 200, kDesktopColour);
  RepaintIcon();
  m_.mouse.ShowPointer();
}

void Shell::RunIntra() {
  m_.mouse.MouseDone();
  m_.draw.FillRows(80, 150, 0);
  m_.text.DrawText(0, 100, 4, "Memmory allocation error. ");
  m_.text.DrawText(0, 120, 4, "Cannot load MS-DOS, system halted");
  console_.Delay(2000);
  m_.fire.RunFireEffect();
  m_.player.ModStop();
  m_.video.SetTextMode();
  machine_.dos().Exit(2);
}

}  // namespace vexil
