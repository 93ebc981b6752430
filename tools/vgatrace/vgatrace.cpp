// vexil97-vgatrace FILE: replays adapter accesses on a fresh emulated PC.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "pc/host/host.hpp"
#include "pc/machine.hpp"
#include "pc/vga/frame.hpp"
#include "trace.hpp"

namespace {
// Nothing to show and nothing to feed: the trace alone drives the PC.
class TraceHost final : public pc::Host {
 public:
  pc::Nanoseconds Service(pc::Machine& m) override { return m.NowNs() + pc::kNsPerSecond; }
  bool WantsFrame(pc::Nanoseconds) override { return false; }
  void FrameComposed(const pc::FrameBuffer&, pc::Nanoseconds) override {}
  pc::AudioSink& Audio() override { return audio_; }

 private:
  pc::NoAudio audio_;
};
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vexil97-vgatrace FILE\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "vexil97-vgatrace: cannot read %s\n", argv[1]);
    return 2;
  }
  std::stringstream text;
  text << in.rdbuf();
  TraceHost host;
  pc::MachineConfig config;
  config.dataDir = ".";
  config.startTime = pc::TimeOfDay{0, 0, 0, 0};
  pc::Machine machine(config, host);
  vgatrace::TraceError error;
  if (!vgatrace::RunTrace(machine, text.str(), std::cout, error)) {
    std::fprintf(stderr, "vexil97-vgatrace: %s:%d: %s\n", argv[1], error.line, error.message.c_str());
    return 1;
  }
  return 0;
}
