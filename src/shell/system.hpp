#pragma once
// Owns every module of the program and starts them in their fixed order.
#include "display/draw.hpp"
#include "display/palette.hpp"
#include "display/vidmode.hpp"
#include "effects/fire.hpp"
#include "input/keyboard.hpp"
#include "input/mouse.hpp"
#include "music/modplay.hpp"
#include "pc/machine.hpp"
#include "resources/archive.hpp"
#include "resources/rawpic.hpp"
#include "resources/scrpic.hpp"
#include "shell/shell.hpp"
#include "text/textrend.hpp"
#include "widgets/button.hpp"
#include "widgets/popup.hpp"

namespace vexil {

class System {
 public:
  explicit System(pc::Machine& machine);

  // Runs the start-up initialisers, then the shell; ends only by unwinding
  // with the program's exit code.
  [[noreturn]] void Run();

  VideoMode& video() { return video_; }
  Mouse& mouse() { return mouse_; }
  ModulePlayer& player() { return player_; }
  Shell& shell() { return shell_; }

 private:
  pc::Machine& machine_;
  VideoMode video_;
  Draw draw_;
  PaletteControl palette_;
  ResourceArchive archive_;
  ScreenImage screen_;
  RawPicture raw_;
  Mouse mouse_;
  Keyboard keyboard_;
  TextRender text_;
  Button buttons_;
  PopupMenu menu_;
  FireEffect fire_;
  ModulePlayer player_;
  Shell shell_;
};

}  // namespace vexil
