// Wall time of a headless tour of the whole desktop: every window, the
// start menu, the wobble, the runaway icon, then Esc and the closing logo.
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "app/run.hpp"
#include "pc/host/headless/headless_host.hpp"

namespace {
constexpr const char* kTour =
    "15 key 2\n"
    // the drive window, opened and closed
    "30 move 28 20\n30.2 click left\n32 move 259 22\n32.2 click left\n"
    // the mail window with its connection
    "34 move 25 160\n34.2 click left\n35 move 110 57\n35.2 click left\n48 move 292 57\n48.2 click left\n"
    // the secrets window
    "50 move 25 110\n50.2 click left\n52 move 339 17\n52.2 click left\n"
    // the runaway icon
    "54 move 25 60\n"
    // the start menu and "Dema"
    "56 move 10 297\n56.2 click left\n57 key Enter\n"
    // the menu again, closed with Esc, then Esc on the desktop
    "66 move 10 297\n66.2 click left\n67 key Esc\n68 key Esc\n";
}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path dataDir = argc > 1 ? argv[1] : app::ExecutableDir(argv[0]).parent_path();
  double best = 1e9;
  int status = 0;
  double emulated = 0;
  for (int i = 0; i < 3; ++i) {
    pc::HeadlessOptions options;
    std::optional<pc::ScriptError> error;
    options.events = pc::ParseScript(kTour, error);
    options.audioFile = "/dev/null";  // render the music too, as a recording would
    pc::HeadlessHost host(std::move(options));
    pc::MachineConfig config;
    config.dataDir = dataDir;
    config.startTime = pc::TimeOfDay{12, 0, 0, 0};
    const auto start = std::chrono::steady_clock::now();
    pc::Machine machine(config, host);
    status = app::RunProgram(machine, false);
    host.Finish(machine);
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    emulated = static_cast<double>(machine.NowNs()) / 1e9;
  }
  std::printf("desktop tour: exit %d, emulated %.1f s, wall %.3f s (best of 3), %.0fx real time\n", status,
              emulated, best, emulated / best);
  return 0;
}
