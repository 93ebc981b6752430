#pragma once
// Runs the program on a machine to its end and returns the process status:
// the program's exit code, or the host's status when the host stopped it.
// What DOS would leave on the screen is also written to the terminal.
#include <cstdio>
#include <filesystem>
#include <string>

#include "pc/exit.hpp"
#include "pc/machine.hpp"
#include "shell/system.hpp"

namespace app {

inline int RunProgram(pc::Machine& machine, bool echoScreen = true) {
  int status = 0;
  try {
    vexil::System system(machine);
    system.Run();
  } catch (const pc::ProgramExit& e) {
    status = e.code;
  } catch (const pc::HostStop& s) {
    status = s.status;
  }
  if (!echoScreen) return status;
  std::string screen = machine.console().ScreenText();
  std::fwrite(screen.data(), 1, screen.size(), stdout);
  std::fflush(stdout);
  return status;
}

// The folder of the running executable.
inline std::filesystem::path ExecutableDir(const char* argv0) {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) return self.parent_path();
  return std::filesystem::absolute(argv0, ec).parent_path();
}

// The folder the emulated DOS sees: beside the executable in a build, or
// the installed data folder (PREFIX/share/vexil97 for PREFIX/bin).
inline std::filesystem::path DataDir(const char* argv0) {
  const std::filesystem::path exe = ExecutableDir(argv0);
  std::error_code ec;
  if (std::filesystem::exists(exe / "hypn.mod", ec)) return exe;
#ifdef VEXIL_INSTALLED_DATA
  const std::filesystem::path installed = exe.parent_path() / VEXIL_INSTALLED_DATA;
  if (std::filesystem::exists(installed / "hypn.mod", ec)) return installed;
#endif
  return exe;
}

}  // namespace app
