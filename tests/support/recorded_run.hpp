/*
 * Turns a RunSetup into a headless host and a machine, runs the program on them and gathers what
 * it left behind in a RecordedRun. Input is a script parsed before anything starts. A bad script
 * or a host that reports errors at once throws, while later errors are returned for the test to
 * check.
 */
#pragma once
// End-to-end runs of the whole program on the headless host, in process.
#include <filesystem>
#include <string>
#include <vector>

#include "app/run.hpp"
#include "pc/host/headless/headless_host.hpp"

namespace testing_support {

struct RecordedRun {
  int status = -1;
  std::string screen;     // the final text screen
  pc::Nanoseconds endNs = 0;
  std::vector<pc::FrameBuffer> frames;  // what each shot showed, in the order given
  std::vector<std::string> errors;      // captures that failed
};

struct RunSetup {
  std::vector<std::string> args;
  std::string script;
  std::filesystem::path dataDir = VEXIL_DATA_DIR;
  pc::Nanoseconds untilNs = 600 * pc::kNsPerSecond;
  std::vector<pc::Shot> shots;
  std::filesystem::path audioFile;
  std::filesystem::path gifFile;  // empty: no GIF
  int gifFps = pc::GifRecorder::kDefaultFps;
  bool audio = true;
  bool mouse = true;
  std::function<void(const pc::FrameBuffer&, pc::Nanoseconds)> onFrame;
};

inline RecordedRun RunRecorded(const RunSetup& setup) {
  pc::HeadlessOptions options;
  std::optional<pc::ScriptError> error;
  options.events = pc::ParseScript(setup.script, error);
  if (error) throw std::runtime_error("bad script line " + std::to_string(error->line) + ": " + error->message);
  options.untilNs = setup.untilNs;
  options.shots = setup.shots;
  options.audioFile = setup.audioFile;
  options.gifFile = setup.gifFile;
  options.gifFps = setup.gifFps;
  options.audio = setup.audio;
  options.onFrame = setup.onFrame;
  pc::HeadlessHost host(std::move(options));
  // Errors present before the program starts end the test here; those added later are read again
  // after Finish.
  if (!host.Errors().empty()) throw std::runtime_error(host.Errors().front());
  pc::MachineConfig config;
  config.dataDir = setup.dataDir;
  config.args = setup.args;
  config.mouse = setup.mouse;
  // A fixed noon start keeps the emulated clock independent of the time at which the tests run.
  config.startTime = pc::TimeOfDay{12, 0, 0, 0};
  pc::Machine machine(config, host);
  RecordedRun run;
  run.status = app::RunProgram(machine, /*echoScreen=*/false);
  // Finish comes before the frames and errors are read, so whatever it adds to them is included in
  // the result.
  host.Finish(machine);
  run.screen = machine.console().ScreenText();
  run.endNs = machine.NowNs();
  run.frames = host.ShotFrames();
  run.errors = host.Errors();
  return run;
}

}  // namespace testing_support
