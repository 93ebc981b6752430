#pragma once
// Owns every module of the program and starts them in their fixed order.
#include "music/modplay.hpp"
#include "pc/machine.hpp"
#include "resources/archive.hpp"
#include "shell/shell.hpp"

namespace vexil {

class System {
 public:
  explicit System(pc::Machine& machine);

  // Runs the start-up initialisers, then the shell; ends only by unwinding
  // with the program's exit code.
  [[noreturn]] void Run();

  ResourceArchive& archive() { return archive_; }
  ModulePlayer& player() { return player_; }
  Shell& shell() { return shell_; }

 private:
  pc::Machine& machine_;
  ResourceArchive archive_;
  ModulePlayer player_;
  Shell shell_;
};

}  // namespace vexil
