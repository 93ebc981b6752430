// The desktop's windows (drives, mail, secrets) and the icon that runs away.
#include "display/vidmode.hpp"
#include "input/mouse.hpp"
#include "music/modplay.hpp"
#include "resources/rawpic.hpp"
#include "shell/shell.hpp"
#include "text/textrend.hpp"
#include "widgets/button.hpp"

namespace vexil {

namespace {
constexpr uint8_t kDesktopColour = 2;
constexpr uint8_t kButtonFlags = 0xC3;
constexpr uint8_t kDesktopPointerColour = 17;
constexpr uint8_t kDriveWindowPointerColour = 7;
constexpr uint8_t kMessageColour = 17;
constexpr uint32_t kEndingMs = 2000;

// These ids share one number space with the start button's 1, so they must all differ.
// MailWindow's first loop also needs its own two to be the highest, since it skips every id below
// kMailClose.
constexpr int16_t kSecretsClose = 2;
constexpr int16_t kDrivesClose = 3;
constexpr int16_t kMailClose = 4;
constexpr int16_t kMailLettys = 5;

struct Rect {
  int16_t x1, y1, x2, y2;
};
// Each drive starts one column after the previous one ends, so a click belongs to one drive; all
// four lead to the same ending.
constexpr Rect kTapeDrives[] = {{70, 31, 114, 71}, {115, 31, 159, 71}, {160, 31, 204, 71}, {205, 31, 250, 71}};
constexpr Rect kFirstCd = {70, 81, 114, 121};
constexpr Rect kSecondCd = {115, 81, 159, 121};
}  // namespace

// Closing a window fills its area with the plain desktop colour and restores nothing beneath, so
// each window calls this after its fill. After a jump, IconNextX and IconNextY equal IconX and
// IconY.
void Shell::RepaintIcon() {
  // Before the first jump the block is empty and nothing is drawn.
  if (!IconImage.empty()) m_.draw.PutImageBlock(IconNextX, IconNextY, IconImage);
}

void Shell::MoveRunawayIcon() {
  m_.mouse.HidePointer();
  IconNextX = static_cast<int16_t>(machine_.dos().Random(120) + 100);
  IconNextY = static_cast<int16_t>(machine_.dos().Random(220));
  // Copy, erase, paint, in this order: the old and new places can overlap, as in a jump from (120,
  // 50) to (130, 60), and erasing last would cut into the new icon. The pointer is hidden first so
  // that it is not copied along.
  m_.draw.GetImageBlock(IconX, IconY, static_cast<int16_t>(IconX + 49), static_cast<int16_t>(IconY + 45), IconImage);
  m_.draw.FillBox(IconX, IconY, static_cast<int16_t>(IconX + 49), static_cast<int16_t>(IconY + 45), kDesktopColour);
  m_.draw.PutImageBlock(IconNextX, IconNextY, IconImage);
  IconX = IconNextX;
  IconY = IconNextY;
  m_.mouse.ShowPointer();
}

// Runs its own loop, so the desktop's hotspots are not polled until X is clicked. The three
// endings do not return, which leaves X as the way back to the desktop.
void Shell::DriveWindow() {
  Mouse& mouse = m_.mouse;
  mouse.HidePointer();
  mouse.SetPointerShape(ArrowPointer, kDriveWindowPointerColour);
  m_.draw.FrameBox(70, 15, 270, 29, 1);
  m_.draw.FillBox(71, 16, 270, 30, 5);
  m_.draw.FrameBox(70, 30, 270, 141, 1);
  // Pixel (1, 1) lands at (71, 31) and pixel (199, 110) at (269, 140), just inside the frame from
  // (70, 30) to (270, 141).
  m_.raw.DrawRawPicture("OKNO.RAW", 199, 110, 70, 30);
  m_.text.DrawShadowedText(95, 19, 255, 253, "Kasety magnetyczne:");
  m_.buttons.AddButton(kDrivesClose, 255, 18, kButtonFlags, "X");
  mouse.MovePointer(72, 20);
  mouse.SetPointerLimits(90, 15, 270, 141);
  mouse.ShowPointer();

  // The button state must be exactly 1, so a press together with another button does not count.
  auto hit = [&mouse](const Rect& r) { return mouse.PointerIn(r.x1, r.y1, r.x2, r.y2) && mouse.MouseButtons == 1; };
  for (;;) {
    bool tape = false;
    for (const Rect& r : kTapeDrives) tape = tape || hit(r);
    if (tape) TapeEnding();
    if (hit(kFirstCd)) FirstCdEnding();
    if (hit(kSecondCd)) SecondCdEnding();
    if (m_.buttons.PollButtons() == kDrivesClose) break;
    machine_.Idle();  // the pointer moves between two turns
  }

  mouse.HidePointer();
  mouse.SetPointerShape(ArrowPointer, kDesktopPointerColour);
  // Reaches one past the frame's far corner (270, 141), so the frame lines go too. The icon must
  // be repainted after this, or one lying here would be lost.
  m_.draw.FillBox(70, 15, 271, 142, kDesktopColour);
  RepaintIcon();
  mouse.SetPointerLimits(0, 0, 375, 307);
  mouse.ShowPointer();
}

// Returns in text mode, so SecondCdEnding can still write to the console; the caller has to exit
// itself. Any music plays on during the two-second wait and stops after it.
void Shell::DesktopMessageEnding(const char* text) {
  m_.mouse.MouseDone();
  m_.draw.FillBox(0, 200, 376, 250, 0);
  m_.text.DrawText(50, 220, kMessageColour, text);
  console_.Delay(kEndingMs);
  m_.video.SetTextMode();
  m_.player.ModStop();
}

void Shell::TapeEnding() {
  DesktopMessageEnding("Insert Tape and press PLAY");
  machine_.dos().Exit(0);
}

// Leaves the graphics mode before writing, as the message goes to the text console. The exit hook
// calls MouseDone and ModStop again, so both must bear being repeated.
void Shell::FirstCdEnding() {
  m_.mouse.MouseDone();
  m_.video.SetTextMode();
  m_.player.ModStop();
  console_.ClrScr();
  WriteLn("No MsCdEx version 823.78 found");
  WriteLn("or your CD is not compatible with all books");
  console_.Delay(kEndingMs);
  machine_.dos().Exit(1);
}

void Shell::SecondCdEnding() {
  DesktopMessageEnding("Put empty CD in tray.");
  WriteLn("This CD is already recorded");
  console_.Delay(3000);
  machine_.dos().Exit(1);
}

void Shell::MailWindow() {
  Mouse& mouse = m_.mouse;
  const VideoMode& v = m_.video;
  mouse.HidePointer();
  m_.draw.DrawPanel(100, 51, 300, 65, v.UiLight, 9, v.UiShadow);
  m_.draw.DrawPanel(100, 66, 300, 200, v.UiLight, v.UiFace, v.UiShadow);
  m_.text.DrawShadowedText(160, 54, 7, v.UiFace, "Pocztex");
  m_.text.DrawShadowedText(150, 80, 7, 9, "Arm & ready:");
  m_.buttons.AddButton(kMailClose, 288, 53, kButtonFlags, "X");
  m_.buttons.AddButton(kMailLettys, 102, 53, kButtonFlags, "Lettys");
  mouse.ShowPointer();

  int16_t id = 0;
  do {
    machine_.Idle();
    id = m_.buttons.PollButtons();
  } while (id < kMailClose);  // 0 and the buttons of other windows are ignored

  if (id == kMailLettys) {
    mouse.HidePointer();
    m_.draw.DrawPanel(100, 66, 300, 200, v.UiLight, v.UiFace, v.UiShadow);
    m_.text.DrawText(120, 90, 8, "Conecting \xAF");
    mouse.ShowPointer();
    // Adds one mark a second and polls no button for these ten seconds.
    for (int k = 1; k <= 10; ++k) {
      console_.Delay(1000);
      mouse.HidePointer();
      // Glyph 175 is the \xAF that ends the text above. Ten characters of 8 pixels put that one at
      // 120 + 80 = 200, so the new ones follow at 208 up to 280, inside the panel's edge at 300.
      m_.text.DrawGlyph(175, static_cast<int16_t>(200 + 8 * k), 90, 8);
      mouse.ShowPointer();
    }
    mouse.HidePointer();
    m_.text.DrawText(105, 110, 7, "Bed line settings!");
    m_.text.DrawText(105, 130, 7, "Contact your local");
    m_.text.DrawText(105, 150, 7, "operator NOW!");
    m_.text.DrawText(105, 170, 5, "Forget about TP SRA");
    mouse.ShowPointer();
    while (m_.buttons.PollButtons() != kMailClose) machine_.Idle();
  }

  mouse.HidePointer();
  m_.draw.FillBox(98, 50, 301, 201, kDesktopColour);
  RepaintIcon();
  mouse.ShowPointer();
}

void Shell::SecretsWindow() {
  Mouse& mouse = m_.mouse;
  mouse.HidePointer();
  m_.draw.FillBox(69, 10, 350, 28, 5);
  m_.draw.FrameBox(69, 10, 350, 28, 17);
  m_.draw.FrameBox(69, 29, 350, 140, 17);
  m_.draw.FillBox(70, 30, 350, 140, 4);
  m_.text.LoadRomFont();
  m_.text.SelectFont(0);
  m_.text.DrawShadowedText(140, 15, 255, 253, "Your Sekrety");
  struct Line {
    int16_t y;
    const char* text;
  };
  // Each line carries its own y because the gaps differ: 9 pixels within the list of files, 22
  // before the sales text.
  static constexpr Line kLines[] = {
      {31, "Akta Kwirynala X."},
      {40, "Matura Ruteny Y."},
      {49, "Zawartosc teczki Bazylego Q."},
      {58, "Zeznanie podatkowe Onufrego Z."},
      {80, "To wszystko znajdziesz na naszym"},
      {90, "szuper tajnym SiDeku. Ktory mozesz"},
      {100, "zakupic jako Trovalux minus "},
      {120, "za jedyne            $999'99"},
  };
  for (const Line& l : kLines) m_.text.DrawText(72, l.y, 17, l.text);
  m_.buttons.AddButton(kSecretsClose, 335, 13, kButtonFlags, "X");
  mouse.MovePointer(80, 20);
  mouse.SetPointerLimits(92, 10, 350, 144);
  mouse.ShowPointer();
  while (m_.buttons.PollButtons() != kSecretsClose) machine_.Idle();
  mouse.HidePointer();
  m_.draw.FillBox(69, 10, 351, 141, kDesktopColour);
  // Without this the pointer would stay within x 92 to 350 and could not reach the desktop's
  // hotspots at the left edge.
  mouse.SetPointerLimits(0, 0, 375, 307);
  RepaintIcon();
  mouse.ShowPointer();
}

}  // namespace vexil
