// Wall time of headless runs on virtual time: the 45-second key-"1" path
// and the silent boot up to the desktop. Prints one line per run.
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "app/run.hpp"
#include "pc/host/headless/headless_host.hpp"

namespace {

// One timed run. The emulated seconds are the machine's clock at the end of the program, and the
// wall seconds cover building the machine and running it.
struct Result {
  int status;
  double emulatedSeconds;
  double wallSeconds;
};

Result Run(const char* script, std::vector<std::string> args, const std::filesystem::path& dataDir,
           double untilSeconds) {
  pc::HeadlessOptions options;
  options.untilNs = static_cast<pc::Nanoseconds>(untilSeconds * 1e9);
  std::optional<pc::ScriptError> error;
  options.events = pc::ParseScript(script, error);
  pc::HeadlessHost host(std::move(options));
  pc::MachineConfig config;
  config.dataDir = dataDir;
  // The arguments are taken by value and moved on, so each repeat in main passes its own copy and
  // the case table stays intact.
  config.args = std::move(args);
  config.startTime = pc::TimeOfDay{12, 0, 0, 0};
  // The stopwatch starts after the script is parsed and the host is built, which keeps that setup
  // out of the measured time.
  const auto start = std::chrono::steady_clock::now();
  pc::Machine machine(config, host);
  int status = app::RunProgram(machine, false);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return {status, static_cast<double>(machine.NowNs()) / 1e9, wall};
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path dataDir = argc > 1 ? argv[1] : app::ExecutableDir(argv[0]).parent_path();
  struct Case {
    const char* name;
    const char* script;
    std::vector<std::string> args;
    double untilSeconds;
  } cases[] = {
      {"key-1 path", "1 key 1\n", {}, 600},
      {"boot to the desktop", "", {"-nosound"}, 30},
  };
  for (const auto& c : cases) {
    // This starting value gives way to the first run of any realistic length. Only the wall time
    // is a minimum. The status and emulated time printed below come from the fifth run, so 45
    // emulated seconds with a best of 0.5 s print as 90x.
    double best = 1e9;
    Result r{};
    for (int i = 0; i < 5; ++i) {
      r = Run(c.script, c.args, dataDir, c.untilSeconds);
      best = std::min(best, r.wallSeconds);
    }
    std::printf("%-20s exit %d  emulated %.2f s  wall %.3f s (best of 5)  %.0fx real time\n", c.name, r.status,
                r.emulatedSeconds, best, r.emulatedSeconds / best);
  }
  return 0;
}
