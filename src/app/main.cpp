// vexil97: the program on its emulated PC, shown in a window.
#include <cstdio>
#include <string>

#include "app/run.hpp"
#include "pc/host/sdl/sdl_host.hpp"

namespace {
// Not one of the program's own codes (0, 1, 2 and the I/O error numbers).
constexpr int kNoDisplayStatus = 3;
}  // namespace

int main(int argc, char** argv) {
  pc::MachineConfig config;
  config.dataDir = app::DataDir(argv[0]);
  for (int i = 1; i < argc; ++i) config.args.emplace_back(argv[i]);

  pc::SdlHost host;
  std::string error;
  if (!host.Open(error)) {
    std::fprintf(stderr, "vexil97: %s\n", error.c_str());
    return kNoDisplayStatus;
  }
  pc::Machine machine(config, host);
  return app::RunProgram(machine);
}
