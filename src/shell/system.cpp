#include "shell/system.hpp"

namespace vexil {

System::System(pc::Machine& machine)
    : machine_(machine),
      video_(machine),
      draw_(machine, video_),
      palette_(machine),
      archive_(machine),
      screen_(machine, archive_, video_, draw_),
      raw_(machine, draw_, palette_),
      mouse_(machine, video_),
      keyboard_(machine),
      text_(machine, video_, draw_),
      buttons_(machine, video_, text_, mouse_),
      menu_(machine, draw_, text_, mouse_, keyboard_),
      fire_(machine, palette_, video_),
      player_(machine),
      shell_(ShellModules{machine, archive_, player_, video_, draw_, palette_, screen_, raw_, mouse_, keyboard_,
                          text_, buttons_, menu_, fire_}) {}

void System::Run() {
  // The start-up initialisers, in their fixed order; none draws anything.
  // The run-time library and the text console are the machine's own.
  machine_.console().Init();
  video_.DisplayInit();
  palette_.PaletteInit();
  archive_.ArchiveInit();
  mouse_.MouseInit();  // after DisplayInit: it lowers OffscreenTop
  // The keyboard module has nothing to start.
  text_.TextInit();
  buttons_.ButtonsInit();
  // Whatever way the program ends, the music's timer routine and the
  // pointer's event routine go first, also before an error report.
  machine_.dos().AddExitHook([this] {
    player_.ModStop();
    mouse_.MouseDone();
    // An error report must stay readable: back to text mode if a picture
    // mode is still on (the regular endings have left it already).
    if (!machine_.vga().TextModeActive()) video_.SetTextMode();
  });
  shell_.Run();
}

}  // namespace vexil
