#pragma once
// Display memory: four 64 KB planes and the four latches, reached by the CPU
// through the memory map, the sequencer's addressing (chain-4, odd/even or
// sequential) and the graphics controller's read and write modes.
#include <array>
#include <cstdint>
#include <optional>

#include "pc/vga/registers.hpp"

namespace pc::vga {

inline constexpr int kPlaneCount = 4;
inline constexpr uint32_t kPlaneBytes = 0x10000;
inline constexpr uint32_t kPlaneAddressMask = kPlaneBytes - 1;

using Plane = std::array<uint8_t, kPlaneBytes>;
using Latches = std::array<uint8_t, kPlaneCount>;

// The address inside the window that graphics controller 06h maps, or nothing
// when `offset` (counted from A0000h) lies outside it.
std::optional<uint32_t> WindowAddress(uint32_t offset, const GraphicsRegs& gc);

class VideoMemory {
 public:
  // A CPU read: loads the four latches and answers by the read mode.
  uint8_t Read(uint32_t offset, const SequencerRegs& seq, const GraphicsRegs& gc);
  // A CPU write through the write mode and the map mask. Returns true when a
  // stored byte changed.
  bool Write(uint32_t offset, uint8_t value, const SequencerRegs& seq, const GraphicsRegs& gc);

  Plane& PlaneAt(int plane) { return planes_[plane & 3]; }
  const Plane& PlaneAt(int plane) const { return planes_[plane & 3]; }
  const Latches& LatchValues() const { return latches_; }

 private:
  std::array<Plane, kPlaneCount> planes_{};
  Latches latches_{};
};

}  // namespace pc::vga
