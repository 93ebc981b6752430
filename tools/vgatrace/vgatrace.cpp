// vexil97-vgatrace FILE: replays adapter accesses on a fresh emulated PC.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "pc/host/quiet_host.hpp"
#include "pc/machine.hpp"
#include "pc/vga/frame.hpp"
#include "trace.hpp"

// Loads the whole trace into memory before building the PC, so an unreadable file exits with 2 and
// a bad trace line with 1.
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
  // An empty file sets failbit on text here, yet str() still returns an empty string.
  text << in.rdbuf();
  pc::QuietHost host(pc::kNsPerSecond);  // the trace alone drives the PC
  pc::MachineConfig config;
  config.dataDir = ".";
  config.startTime = pc::TimeOfDay{0, 0, 0, 0};
  pc::Machine machine(config, host);
  vgatrace::TraceError error;
  // The temporary from str() outlives the call, so RunTrace's string_view stays valid throughout.
  if (!vgatrace::RunTrace(machine, text.str(), std::cout, error)) {
    std::fprintf(stderr, "vexil97-vgatrace: %s:%d: %s\n", argv[1], error.line, error.message.c_str());
    return 1;
  }
  return 0;
}
