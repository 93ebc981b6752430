#pragma once
// Adapter traces: one access a line, numbers in hexadecimal, '#' comments.
//   mode M            BIOS set mode
//   out PORT V        8-bit write
//   outw PORT V       16-bit write: low byte to PORT, high byte to PORT+1
//   in PORT           8-bit read (printed)
//   wr OFFSET V       CPU byte write at A000:OFFSET
//   rd OFFSET         CPU byte read (printed)
//   fill OFFSET COUNT V   COUNT byte writes from OFFSET on
//   dac I R G B       BIOS set DAC entry
//   wait MS           decimal milliseconds of virtual time
//   shot FILE.png     the frame as shown now
//   refresh           the frame rate and the total and visible scan lines
#include <iosfwd>
#include <string>
#include <string_view>

namespace pc {
class Machine;
}

namespace vgatrace {

struct TraceError {
  int line = 0;
  std::string message;
};

// Runs the trace on the machine, printing what reads and "refresh" give to
// out. Returns false (with the error) at the first bad line; lines before it
// have run.
bool RunTrace(pc::Machine& machine, std::string_view text, std::ostream& out, TraceError& error);

}  // namespace vgatrace
