#include "pc/vga/timing.hpp"

#include <algorithm>
#include <cmath>

namespace pc::vga {
namespace {

constexpr uint8_t kStatusDisplayInactive = 0x01;
constexpr uint8_t kStatusVerticalRetrace = 0x08;

int64_t DotsPerLine(const VgaTiming& t) {
  return static_cast<int64_t>(t.horizontalTotalChars) * t.dotsPerChar;
}

int64_t DotsPerFrame(const VgaTiming& t) { return DotsPerLine(t) * t.verticalTotalLines; }

// Time since the start of the current frame (now may be negative).
Nanoseconds PhaseInFrame(const VgaTiming& t, Nanoseconds now) {
  const Nanoseconds phase = now % t.frameNs;
  return phase < 0 ? phase + t.frameNs : phase;
}

// The first moment of a frame at which the beam has reached `dot`:
// the smallest phase p with floor(p * dotsPerFrame / frameNs) >= dot.
Nanoseconds PhaseOfDot(const VgaTiming& t, int64_t dot) {
  const int64_t dots = DotsPerFrame(t);
  return (dot * t.frameNs + dots - 1) / dots;
}

}  // namespace

VgaTiming ComputeTiming(const MiscOutputReg& misc, const SequencerRegs& seq, const CrtcRegs& crtc) {
  VgaTiming t;
  t.dotClockHz = misc.DotClockHz();
  t.dotsPerChar = seq.DotsPerChar();
  t.horizontalTotalChars = crtc.HorizontalTotalChars();
  t.horizontalDisplayChars = crtc.HorizontalDisplayChars();
  t.verticalTotalLines = crtc.VerticalTotalLines();
  t.verticalDisplayLines = crtc.VerticalDisplayLines();
  t.verticalRetraceStart = crtc.VerticalRetraceStart();
  // The retrace runs until the line counter's low four bits next equal the
  // end value: 1 to 16 lines after the start.
  const int length = ((crtc.VerticalRetraceEndLow4() - t.verticalRetraceStart) & 0x0F);
  t.verticalRetraceEnd = t.verticalRetraceStart + (length == 0 ? 16 : length);

  const double lineSeconds = static_cast<double>(DotsPerLine(t)) / t.dotClockHz;
  t.lineNs = static_cast<Nanoseconds>(std::llround(lineSeconds * 1e9));
  t.frameNs = static_cast<Nanoseconds>(std::llround(lineSeconds * t.verticalTotalLines * 1e9));
  t.refreshHz = t.dotClockHz / static_cast<double>(DotsPerFrame(t));
  return t;
}

bool SameTiming(const VgaTiming& a, const VgaTiming& b) {
  return a.dotClockHz == b.dotClockHz && a.dotsPerChar == b.dotsPerChar &&
         a.horizontalTotalChars == b.horizontalTotalChars &&
         a.horizontalDisplayChars == b.horizontalDisplayChars &&
         a.verticalTotalLines == b.verticalTotalLines &&
         a.verticalDisplayLines == b.verticalDisplayLines &&
         a.verticalRetraceStart == b.verticalRetraceStart &&
         a.verticalRetraceEnd == b.verticalRetraceEnd;
}

BeamPosition BeamAt(const VgaTiming& t, Nanoseconds now) {
  const int64_t dot = PhaseInFrame(t, now) * DotsPerFrame(t) / t.frameNs;
  const int64_t perLine = DotsPerLine(t);
  BeamPosition pos;
  pos.line = static_cast<int>(std::min<int64_t>(dot / perLine, t.verticalTotalLines - 1));
  pos.character = static_cast<int>((dot % perLine) / t.dotsPerChar);
  return pos;
}

int64_t FrameNumber(const VgaTiming& t, Nanoseconds now) {
  const int64_t frame = now / t.frameNs;
  return (now % t.frameNs < 0) ? frame - 1 : frame;
}

bool InVerticalRetrace(const VgaTiming& t, int line) {
  const int total = t.verticalTotalLines;
  if (t.verticalRetraceStart >= total) return false;  // the counter never gets there
  // A retrace that runs past the total continues at the top of the next frame.
  const auto inside = [&](int l) {
    return l >= t.verticalRetraceStart && l < t.verticalRetraceEnd;
  };
  return inside(line) || inside(line + total);
}

uint8_t InputStatus1(const VgaTiming& t, Nanoseconds now) {
  const BeamPosition pos = BeamAt(t, now);
  uint8_t status = 0;
  if (InVerticalRetrace(t, pos.line)) status |= kStatusVerticalRetrace;
  if (pos.line >= t.verticalDisplayLines || pos.character >= t.horizontalDisplayChars) {
    status |= kStatusDisplayInactive;
  }
  return status;
}

Nanoseconds NextRetraceStart(const VgaTiming& t, Nanoseconds now) {
  const Nanoseconds frameStart = now - PhaseInFrame(t, now);
  // Without a reachable retrace start, the next frame start stands in.
  const Nanoseconds startPhase =
      t.verticalRetraceStart < t.verticalTotalLines
          ? PhaseOfDot(t, static_cast<int64_t>(t.verticalRetraceStart) * DotsPerLine(t))
          : 0;
  const Nanoseconds thisFrame = frameStart + startPhase;
  return thisFrame > now ? thisFrame : thisFrame + t.frameNs;
}

}  // namespace pc::vga
