// The graphical boot: the desktop mode, the boot picture with its progress
// bar, the desktop picture and the pointer; and the closing logo.
#include <algorithm>

#include "display/vidmode.hpp"
#include "input/mouse.hpp"
#include "music/modplay.hpp"
#include "resources/rawpic.hpp"
#include "resources/scrpic.hpp"
#include "shell/shell.hpp"
#include "text/textrend.hpp"
#include "widgets/popup.hpp"

namespace vexil {

namespace {
constexpr std::array<uint8_t, 11> kBarStartColours = {191, 190, 189, 188, 187, 186, 185, 184, 49, 48, 21};
constexpr int kBarCycles = 21;
constexpr int16_t kBarTop = 295, kBarBottom = 308;
constexpr int16_t kSegmentWidth = 35;
constexpr uint32_t kBarStepMs = 5;
constexpr uint8_t kDesktopPointerColour = 17;
}  // namespace

void Shell::GraphicBoot() {
  m_.video.SetTweakedMode(kDesktopMode, 376);
  m_.palette.BlackOutPalette();
  m_.screen.LoadScreenPicture("vexl97.scr", DesktopPalette);
  m_.palette.FadeInPalette(DesktopPalette);
  ProgressBar();
  m_.palette.BlackOutPalette();
  m_.screen.LoadScreenPicture("pulpit.scr", DesktopPalette);
  m_.palette.FadeInPalette(DesktopPalette);
  m_.text.LoadRomFont();
  m_.mouse.InitPointer();
  m_.mouse.SetPointerShape(ArrowPointer, kDesktopPointerColour);
  m_.mouse.SetPointerLimits(0, 0, 375, 308);
  m_.mouse.ShowPointer();
  m_.mouse.MouseEventPending = 0;
  DesktopLoop();
}

void Shell::ProgressBar() {
  BarColours = kBarStartColours;
  for (int cycle = 0; cycle < kBarCycles; ++cycle) {
    // The last colour moves to the front before the cycle paints, so the
    // pattern walks one segment to the right a cycle.
    std::rotate(BarColours.rbegin(), BarColours.rbegin() + 1, BarColours.rend());
    for (int i = 0; i <= 10; ++i) {
      for (int k = 0; k <= 10; ++k) {
        if (k == i) {
          const auto x1 = static_cast<int16_t>(kSegmentWidth * i);
          const auto x2 = static_cast<int16_t>(i == 10 ? 376 : x1 + kSegmentWidth);
          m_.draw.FillBox(x1, kBarTop, x2, kBarBottom, BarColours[static_cast<size_t>(i)]);
        }
        console_.Delay(kBarStepMs);
      }
    }
  }
}

void Shell::CloseWithLogo(uint32_t waitMs) {
  m_.mouse.HidePointer();
  m_.player.ModStop();
  m_.menu.MenuClose();  // releases the start menu's items, if any
  m_.video.SetTextMode();
  m_.raw.ShowRawPicture("logow", 320, 200);
  console_.Delay(waitMs);
  m_.mouse.MouseDone();
  m_.video.SetTextMode();
  machine_.dos().Exit(1);
}

}  // namespace vexil
