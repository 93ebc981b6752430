// vexil97-record: runs the program on the headless host, on virtual time,
// with a script of timed input and the captures asked for.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/run.hpp"
#include "pc/host/headless/headless_host.hpp"

namespace {

// Returned for bad options and also for an unreadable script, a missing data folder or an output
// that cannot be created. Once the program has run, its own status is returned instead.
constexpr int kUsageStatus = 64;

void Usage() {
  std::fprintf(stderr,
               "usage: vexil97-record [--data DIR] [--script FILE] [--until SECONDS]\n"
               "                      [--shot SECONDS:FILE]... [--audio FILE.wav]\n"
               "                      [--gif FILE.gif [--fps N]]\n"
               "                      [--time-of-day HH:MM:SS] [--no-audio] [--no-mouse]\n"
               "                      [-- ARG...]\n");
}

bool ParseTimeOfDay(const std::string& s, pc::TimeOfDay& t) {
  unsigned h = 0, m = 0, sec = 0;
  char extra = 0;
  // The extra %c detects trailing text: "12:00:00x" converts four items and "12:00" only two, and
  // both are refused. The caller's time is written only after all checks pass.
  if (std::sscanf(s.c_str(), "%u:%u:%u%c", &h, &m, &sec, &extra) != 3 || h > 23 || m > 59 || sec > 59) return false;
  t = pc::TimeOfDay{static_cast<uint8_t>(h), static_cast<uint8_t>(m), static_cast<uint8_t>(sec), 0};
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  pc::MachineConfig config;
  config.dataDir = app::DataDir(argv[0]);
  pc::HeadlessOptions options;
  std::string scriptFile;
  bool fpsGiven = false;

  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Captures i by reference and moves it onto the value, so the loop then continues behind it.
    // The next argument is taken whatever it looks like, even if it starts with dashes. When none
    // is left, the process exits here.
    auto value = [&](const char* what) -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "vexil97-record: %s needs a value\n", what);
        Usage();
        std::exit(kUsageStatus);
      }
      return argv[++i];
    };
    if (a == "--") {
      // The inner loop advances the same i up to argc, so it ends the option parsing as well, and
      // later words such as --help go to the program.
      for (++i; i < argc; ++i) config.args.emplace_back(argv[i]);
    } else if (a == "--data") {
      config.dataDir = value("--data");
    } else if (a == "--script") {
      scriptFile = value("--script");
    } else if (a == "--until") {
      auto s = value("--until");
      auto ns = pc::ParseSeconds(s);
      if (!ns) {
        std::fprintf(stderr, "vexil97-record: bad --until \"%s\"\n", s.c_str());
        return kUsageStatus;
      }
      options.untilNs = *ns;
    } else if (a == "--shot") {
      auto s = value("--shot");
      auto colon = s.find(':');
      // The split is at the first colon: "1.5:out.png" means 1.5 seconds and out.png, and further
      // colons stay in the file name. A missing colon leaves ns empty, so it is reported like a
      // bad number.
      auto ns = colon == std::string::npos ? std::nullopt : pc::ParseSeconds(s.substr(0, colon));
      if (!ns || colon + 1 >= s.size()) {
        std::fprintf(stderr, "vexil97-record: bad --shot \"%s\" (want SECONDS:FILE)\n", s.c_str());
        return kUsageStatus;
      }
      std::filesystem::path file = s.substr(colon + 1);
      // The comparison is case-sensitive, so a file ending in .PNG is refused.
      if (file.extension() != ".png" && file.extension() != ".txt") {
        std::fprintf(stderr, "vexil97-record: a shot is a .png or a .txt file: \"%s\"\n", file.c_str());
        return kUsageStatus;
      }
      options.shots.push_back({*ns, file});
    } else if (a == "--audio") {
      options.audioFile = value("--audio");
    } else if (a == "--gif") {
      options.gifFile = value("--gif");
    } else if (a == "--fps") {
      auto s = value("--fps");
      char* end = nullptr;
      const long fps = std::strtol(s.c_str(), &end, 10);
      // Three cases are refused: no digits at all, text after the number such as "12x", and a
      // value out of range. strtol clamps an overflowing number to the limits of long, so the
      // range test catches that too and the later cast to int is harmless.
      if (end == s.c_str() || *end != 0 || fps < 1 || fps > pc::GifRecorder::kMaxFps) {
        std::fprintf(stderr, "vexil97-record: bad --fps \"%s\" (1 to %d)\n", s.c_str(),
                     pc::GifRecorder::kMaxFps);
        return kUsageStatus;
      }
      options.gifFps = static_cast<int>(fps);
      fpsGiven = true;
    } else if (a == "--no-mouse") {
      config.mouse = false;
    } else if (a == "--no-audio") {
      options.audio = false;
    } else if (a == "--time-of-day") {
      auto s = value("--time-of-day");
      pc::TimeOfDay t;
      if (!ParseTimeOfDay(s, t)) {
        std::fprintf(stderr, "vexil97-record: bad --time-of-day \"%s\" (want HH:MM:SS)\n", s.c_str());
        return kUsageStatus;
      }
      config.startTime = t;
    } else if (a == "-h" || a == "--help") {
      Usage();
      return 0;
    } else {
      std::fprintf(stderr, "vexil97-record: unknown option \"%s\"\n", a.c_str());
      Usage();
      return kUsageStatus;
    }
  }

  // Tested after the loop so that --fps may stand before --gif on the command line.
  if (fpsGiven && options.gifFile.empty()) {
    std::fprintf(stderr, "vexil97-record: --fps is the frame rate of a --gif\n");
    return kUsageStatus;
  }
  // Reading waits until all options are known, so a repeated --script uses the last file, and a
  // bad option is reported before any script is opened.
  if (!scriptFile.empty()) {
    std::ifstream in(scriptFile, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "vexil97-record: cannot read script %s\n", scriptFile.c_str());
      return kUsageStatus;
    }
    std::stringstream text;
    text << in.rdbuf();
    std::optional<pc::ScriptError> error;
    options.events = pc::ParseScript(text.str(), error);
    if (error) {
      std::fprintf(stderr, "vexil97-record: %s:%d: %s\n", scriptFile.c_str(), error->line, error->message.c_str());
      return kUsageStatus;
    }
  }
  // Checks the folder finally chosen, whether it is the default or came from --data.
  if (!std::filesystem::is_directory(config.dataDir)) {
    std::fprintf(stderr, "vexil97-record: no data folder %s\n", config.dataDir.c_str());
    return kUsageStatus;
  }

  // The options are moved into the host and must not be used below this line.
  pc::HeadlessHost host(std::move(options));
  // Tested before the machine is built, so a run does not start when its captures could not be
  // saved.
  if (!host.Errors().empty()) {  // an output that cannot be created
    for (const auto& e : host.Errors()) std::fprintf(stderr, "vexil97-record: %s\n", e.c_str());
    return kUsageStatus;
  }
  pc::Machine machine(config, host);
  int status = app::RunProgram(machine);
  // Finish comes before the second pass over the errors, so problems met while completing the
  // outputs are printed too. They do not alter the status, which remains the program's.
  host.Finish(machine);
  for (const auto& e : host.Errors()) std::fprintf(stderr, "vexil97-record: %s\n", e.c_str());
  return status;
}
