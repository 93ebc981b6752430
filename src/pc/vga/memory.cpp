#include "pc/vga/memory.hpp"

#include <bit>

namespace pc::vga {
namespace {

struct MemoryWindow {
  uint32_t base;  // counted from A0000h
  uint32_t size;
};

// Graphics controller 06h bits 2-3.
constexpr std::array<MemoryWindow, 4> kWindows = {{
    {0x00000, 0x20000},  // A0000h, 128 KB
    {0x00000, 0x10000},  // A0000h, 64 KB
    {0x10000, 0x08000},  // B0000h, 32 KB
    {0x18000, 0x08000},  // B8000h, 32 KB
}};

// Where one CPU access lands: the planes it may reach and the byte offset
// inside each plane.
struct PlaneAccess {
  uint8_t planes;
  uint32_t offset;
};

PlaneAccess WriteTarget(uint32_t address, const SequencerRegs& seq) {
  if (seq.Chain4()) return {static_cast<uint8_t>(1u << (address & 3)), address & ~3u};
  if (seq.OddEvenWrites()) {
    // Even addresses reach planes 0 and 2, odd ones planes 1 and 3.
    return {static_cast<uint8_t>((address & 1) ? 0b1010 : 0b0101), address & ~1u};
  }
  return {0x0F, address};
}

struct ReadSource {
  int plane;
  uint32_t offset;
};

ReadSource ReadTarget(uint32_t address, const SequencerRegs& seq, const GraphicsRegs& gc) {
  if (seq.Chain4()) return {static_cast<int>(address & 3), address & ~3u};
  if (gc.OddEvenReads()) {
    return {(gc.ReadMapSelect() & 2) | static_cast<int>(address & 1), address & ~1u};
  }
  return {gc.ReadMapSelect(), address};
}

// A plane's bit from a 4-bit register spread over a whole byte.
constexpr uint8_t Spread(uint8_t bits4, int plane) { return Bit(bits4, plane) ? 0xFF : 0x00; }

uint8_t Combine(uint8_t data, uint8_t latch, LogicalOp op, uint8_t bitMask) {
  uint8_t result = data;
  switch (op) {
    case LogicalOp::kReplace:
      break;
    case LogicalOp::kAnd:
      result = data & latch;
      break;
    case LogicalOp::kOr:
      result = data | latch;
      break;
    case LogicalOp::kXor:
      result = data ^ latch;
      break;
  }
  return static_cast<uint8_t>((result & bitMask) | (latch & ~bitMask));
}

// The byte each plane would receive from a CPU write of `value`.
Latches WriteData(uint8_t value, const GraphicsRegs& gc, const Latches& latches) {
  if (gc.WriteMode() == 1) return latches;
  const uint8_t rotated = std::rotr(value, gc.RotateCount());
  const LogicalOp op = gc.Operation();
  Latches out{};
  for (int p = 0; p < kPlaneCount; ++p) {
    const uint8_t latch = latches[p];
    uint8_t data = 0;
    uint8_t mask = gc.BitMask();
    switch (gc.WriteMode()) {
      case 0:
        data = Bit(gc.EnableSetReset(), p) ? Spread(gc.SetReset(), p) : rotated;
        break;
      case 2:
        data = Spread(value, p);
        break;
      default:  // 3: the rotated value narrows the bit mask, set/reset gives the data
        data = Spread(gc.SetReset(), p);
        mask &= rotated;
        break;
    }
    out[p] = Combine(data, latch, op, mask);
  }
  return out;
}

}  // namespace

std::optional<uint32_t> WindowAddress(uint32_t offset, const GraphicsRegs& gc) {
  const MemoryWindow& w = kWindows[gc.MemoryMap()];
  if (offset < w.base || offset - w.base >= w.size) return std::nullopt;
  return offset - w.base;
}

uint8_t VideoMemory::Read(uint32_t offset, const SequencerRegs& seq, const GraphicsRegs& gc) {
  const std::optional<uint32_t> address = WindowAddress(offset, gc);
  if (!address) return 0xFF;
  const ReadSource source = ReadTarget(*address, seq, gc);
  const uint32_t at = source.offset & kPlaneAddressMask;
  for (int p = 0; p < kPlaneCount; ++p) latches_[p] = PlaneAt(p)[at];

  if (gc.ReadMode() == 0) return latches_[source.plane];
  // Read mode 1: a bit is set where every plane that counts matches the
  // colour compare value.
  uint8_t match = 0xFF;
  for (int p = 0; p < kPlaneCount; ++p) {
    if (!Bit(gc.ColorDontCare(), p)) continue;
    match &= static_cast<uint8_t>(~(latches_[p] ^ Spread(gc.ColorCompare(), p)));
  }
  return match;
}

bool VideoMemory::Write(uint32_t offset, uint8_t value, const SequencerRegs& seq,
                        const GraphicsRegs& gc) {
  const std::optional<uint32_t> address = WindowAddress(offset, gc);
  if (!address) return false;
  const PlaneAccess target = WriteTarget(*address, seq);
  const uint8_t planes = target.planes & seq.MapMask();
  if (planes == 0) return false;
  const uint32_t at = target.offset & kPlaneAddressMask;
  const Latches data = WriteData(value, gc, latches_);
  bool changed = false;
  for (int p = 0; p < kPlaneCount; ++p) {
    if (!Bit(planes, p)) continue;
    uint8_t& cell = PlaneAt(p)[at];
    const uint8_t v = data[p];
    changed |= cell != v;
    cell = v;
  }
  return changed;
}

}  // namespace pc::vga
