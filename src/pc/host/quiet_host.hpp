#pragma once
// A host that shows nothing, feeds nothing and never paces: the PC runs on
// virtual time alone, driven by whoever calls it (tests, tools, benches).
#include "pc/host/host.hpp"
#include "pc/machine.hpp"

namespace pc {

class QuietHost final : public Host {
 public:
  explicit QuietHost(Nanoseconds serviceIntervalNs = 10 * kNsPerMs) : intervalNs_(serviceIntervalNs) {}
  Nanoseconds Service(Machine& m) override { return m.NowNs() + intervalNs_; }
  bool WantsFrame(Nanoseconds) override { return false; }
  void FrameComposed(const FrameBuffer&, Nanoseconds) override {}
  AudioSink& Audio() override { return audio_; }

 private:
  Nanoseconds intervalNs_;
  NoAudio audio_;
};

}  // namespace pc
