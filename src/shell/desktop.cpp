// The desktop loop: one pass polls the mouse flag, the pointer's place and
// the keyboard, and hands each hotspot hit to its reaction.
#include "display/vidmode.hpp"
#include "input/keyboard.hpp"
#include "input/mouse.hpp"
#include "shell/shell.hpp"
#include "widgets/button.hpp"

namespace vexil {

namespace {
constexpr uint16_t kFlashChance = 200;
constexpr uint16_t kFlashValue = 25;
constexpr uint8_t kDesktopColour = 2;
constexpr char kEsc = 27;
constexpr int16_t kStartButton = 1;
constexpr uint8_t kWindowButtonFlags = 0xC3;
}  // namespace

void Shell::DesktopLoop() {
  Mouse& mouse = m_.mouse;
  for (;;) {
    machine_.dos().Randomize();
    PassRandom = machine_.dos().Random(kFlashChance);
    if (mouse.MouseEventPending != 0) {
      StartBar();
      if (mouse.PointerIn(7, 7, 50, 40) && mouse.MouseButtons == 1) DriveWindow();
      if (mouse.PointerIn(IconX, IconY, static_cast<int16_t>(IconX + 49), static_cast<int16_t>(IconY + 45))) {
        MoveRunawayIcon();
      }
      if (mouse.PointerIn(1, 136, 50, 180) && mouse.MouseButtons == 1) MailWindow();
      if (mouse.PointerIn(1, 91, 50, 130) && mouse.MouseButtons == 1) SecretsWindow();
      if (PassRandom == kFlashValue) {
        m_.palette.BlackOutPalette();
        m_.palette.FadeInPalette(DesktopPalette);
      }
      mouse.MouseEventPending = 0;
    }
    if (m_.keyboard.KeyPressed()) LastKey = static_cast<char>(m_.keyboard.ReadKey());
    // An Esc left from the sound set-up's prompt ends the first pass too.
    if (LastKey == kEsc) EscEnding();
  }
}

void Shell::StartBar() {
  Mouse& mouse = m_.mouse;
  if (mouse.PointerIn(0, 291, 375, 308)) {
    // Raised under the pointer, with the start button on it.
    mouse.HidePointer();
    m_.draw.DrawPanel(0, 291, 375, 304, m_.video.UiLight, m_.video.UiFace, m_.video.UiShadow);
    m_.buttons.AddButton(kStartButton, 1, 292, kWindowButtonFlags, "Jadlospis");
    mouse.ShowPointer();
    if (m_.buttons.PollButtons() == kStartButton) ShowStartMenu();
  } else {
    mouse.HidePointer();
    m_.draw.FillBox(0, 291, 375, 304, kDesktopColour);
    mouse.ShowPointer();
  }
}

void Shell::EscEnding() {
  m_.video.SetTextMode();
  console_.Delay(10);
  CloseWithLogo(10000);
}

}  // namespace vexil
