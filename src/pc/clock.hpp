#pragma once
// Virtual time of the emulated PC, in nanoseconds since power-on.
#include <cstdint>

namespace pc {

using Nanoseconds = int64_t;

inline constexpr Nanoseconds kNsPerUs = 1'000;
inline constexpr Nanoseconds kNsPerMs = 1'000'000;
inline constexpr Nanoseconds kNsPerSecond = 1'000'000'000;

class Clock {
 public:
  Nanoseconds NowNs() const { return nowNs_; }
  void Advance(Nanoseconds ns) { nowNs_ += ns; }
  void AdvanceTo(Nanoseconds t) {
    if (t > nowNs_) nowNs_ = t;
  }

 private:
  Nanoseconds nowNs_ = 0;
};

}  // namespace pc
