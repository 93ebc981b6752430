#include "shell/system.hpp"

namespace vexil {

System::System(pc::Machine& machine)
    : machine_(machine), archive_(machine), player_(machine), shell_(machine, archive_, player_) {}

void System::Run() {
  // The run-time library and the text console are the machine's own.
  machine_.console().Init();
  archive_.ArchiveInit();
  // Whatever way the program ends, the music's timer routine goes first.
  machine_.dos().AddExitHook([this] { player_.ModStop(); });
  shell_.Run();
}

}  // namespace vexil
