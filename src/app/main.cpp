// vexil97: the program on its emulated PC, shown in a window.
#include <cstdio>
#include <string>

#include "app/run.hpp"
#include "pc/host/sdl/sdl_host.hpp"

int main(int argc, char** argv) {
  pc::MachineConfig config;
  config.dataDir = app::ExecutableDir(argv[0]);
  for (int i = 1; i < argc; ++i) config.args.emplace_back(argv[i]);

  pc::SdlHost host;
  std::string error;
  if (!host.Open(error)) {
    std::fprintf(stderr, "vexil97: %s\n", error.c_str());
    return 1;
  }
  pc::Machine machine(config, host);
  return app::RunProgram(machine);
}
