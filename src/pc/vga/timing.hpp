#pragma once
// CRTC timing from the registers: the dot clock, the character and line
// totals, and where the beam is at a given virtual time. Frames are in phase
// with virtual time: line 0 of a frame starts at every multiple of frameNs.
#include <cstdint>

#include "pc/clock.hpp"
#include "pc/vga/registers.hpp"
#include "pc/vga/vga.hpp"

namespace pc::vga {

VgaTiming ComputeTiming(const MiscOutputReg& misc, const SequencerRegs& seq, const CrtcRegs& crtc);

bool SameTiming(const VgaTiming& a, const VgaTiming& b);

struct BeamPosition {
  int line = 0;       // 0 .. verticalTotalLines - 1
  int character = 0;  // 0 .. horizontalTotalChars - 1
};

BeamPosition BeamAt(const VgaTiming& timing, Nanoseconds now);

// Frames completed up to `now`: floor(now / frameNs).
int64_t FrameNumber(const VgaTiming& timing, Nanoseconds now);

bool InVerticalRetrace(const VgaTiming& timing, int line);
// Input status 1: bit 3 during vertical retrace, bit 0 outside the active
// display (horizontal or vertical blanking and retrace).
uint8_t InputStatus1(const VgaTiming& timing, Nanoseconds now);

Nanoseconds NextRetraceStart(const VgaTiming& timing, Nanoseconds now);

}  // namespace pc::vga
