#pragma once
// The program's main flow: the text boot, the sound set-up and the music,
// the graphical boot, the desktop loop, its windows and gags, and every
// ending.
#include <array>
#include <cstdint>
#include <string>

#include "display/draw.hpp"
#include "display/palette.hpp"
#include "pc/machine.hpp"

namespace vexil {

class ResourceArchive;
class ModulePlayer;
class VideoMode;
class ScreenImage;
class RawPicture;
class Mouse;
class Keyboard;
class TextRender;
class Button;
class PopupMenu;
class FireEffect;

// Everything the shell drives.
struct ShellModules {
  pc::Machine& machine;
  ResourceArchive& archive;
  ModulePlayer& player;
  VideoMode& video;
  Draw& draw;
  PaletteControl& palette;
  ScreenImage& screen;
  RawPicture& raw;
  Mouse& mouse;
  Keyboard& keyboard;
  TextRender& text;
  Button& buttons;
  PopupMenu& menu;
  FireEffect& fire;
};

class Shell {
 public:
  explicit Shell(const ShellModules& modules);

  // The entry; never returns: every way out ends the run.
  [[noreturn]] void Run();

  // Text boot (shell.cpp).
  uint16_t SoundDevice = 0;
  char LastKey = 0;
  int16_t MusicStatus = 0;

  // Graphical boot and desktop (gboot.cpp, desktop.cpp).
  Palette DesktopPalette{};
  std::array<uint8_t, 11> BarColours{};
  uint16_t PassRandom = 0;

  // The runaway icon (windows.cpp).
  int16_t IconX = 0, IconY = 0;
  int16_t IconNextX = 0, IconNextY = 0;
  ImageBlock IconImage;

  [[noreturn]] void GraphicBoot();
  [[noreturn]] void DesktopLoop();
  [[noreturn]] void CloseWithLogo(uint32_t waitMs);

  void ShowStartMenu();
  void RunDema();
  [[noreturn]] void RunIntra();
  void MoveRunawayIcon();
  void DriveWindow();
  void MailWindow();
  void SecretsWindow();

 private:
  void FlashFirstLine();
  void CreditsScreen();
  void LoaderLine();
  void Spinner();
  void Tick();
  void SoundCardSetup();
  void StartMusic();
  [[noreturn]] void HandOver();

  void ProgressBar();
  void StartBar();
  [[noreturn]] void EscEnding();
  void RepaintIcon();
  // The band with a message across the desktop, then text mode, no music.
  void DesktopMessageEnding(const char* text);
  [[noreturn]] void TapeEnding();
  [[noreturn]] void FirstCdEnding();
  [[noreturn]] void SecondCdEnding();

  void Write(std::string_view utf8);
  void WriteLn(std::string_view utf8 = {});

  ShellModules m_;
  pc::Machine& machine_;
  pc::Console& console_;
};

}  // namespace vexil
