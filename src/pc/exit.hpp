#pragma once
// The ways a run of the emulated PC ends. Both unwind to main (or a test).

namespace pc {

// The program ended itself with an exit code, after its exit hooks ran.
struct ProgramExit {
  int code;
};

// The host stopped the run: the window was closed, or a headless run reached
// its time limit. The status is what the process exits with.
struct HostStop {
  int status;
};

}  // namespace pc
