#pragma once
// What the emulated PC needs from the program that shows it: input, pacing,
// a place for finished frames and the speakers.
#include "pc/clock.hpp"
#include "pc/host/audio.hpp"

namespace pc {

class Machine;
struct FrameBuffer;

class Host {
 public:
  virtual ~Host() = default;

  // Called when virtual time reaches the moment the host last asked for (and
  // once at the start). The host delivers input due by now, paces virtual
  // time against the wall clock where it does that, and returns the next
  // virtual time it wants to be called at. It may throw HostStop.
  virtual Nanoseconds Service(Machine& machine) = 0;

  // Whether the adapter should compose the frame whose retrace starts now.
  virtual bool WantsFrame(Nanoseconds now) = 0;

  // A complete frame, composed at the start of a vertical retrace.
  virtual void FrameComposed(const FrameBuffer& frame, Nanoseconds now) = 0;

  virtual AudioSink& Audio() = 0;
};

}  // namespace pc
