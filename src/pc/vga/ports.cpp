// pc::Vga's I/O ports: index/data pairs, the attribute controller's
// flip-flop, the DAC ports and input status 1.
#include "pc/vga/impl.hpp"
#include "pc/vga/timing.hpp"

namespace pc {
namespace port = vga::port;

namespace {

// Registers whose fields enter the timing.
bool CrtcTimingRegister(uint8_t index) {
  // Besides the low bytes, 07h belongs here because it carries bits 8 and 9 of the vertical total,
  // retrace start and display end.
  switch (index) {
    case 0x00:  // horizontal total
    case 0x01:  // horizontal display end
    case 0x06:  // vertical total
    case 0x07:  // overflow
    case 0x10:  // vertical retrace start
    case 0x11:  // vertical retrace end
    case 0x12:  // vertical display end
      return true;
    default:
      return false;
  }
}

constexpr uint8_t kCrtcOverflow = 0x07;
constexpr uint8_t kOverflowLineCompareBit = 0x10;
constexpr uint8_t kSequencerClockingMode = 0x01;

}  // namespace

// WritePort stores the index unmasked, so this bound keeps an index of 5 or more from reaching
// past raw; such a write is dropped.
void Vga::Impl::WriteSequencer(uint8_t value) {
  if (seqIndex >= vga::SequencerRegs::kCount) return;
  Store(seq.raw[seqIndex], value);
  // Bit 0 of the clocking mode chooses 8 or 9 dots per character.
  if (seqIndex == kSequencerClockingMode) RefreshTiming();
}

void Vga::Impl::WriteCrtc(uint8_t value) {
  if (crtcIndex >= vga::CrtcRegs::kCount) return;
  uint8_t& reg = crtc.raw[crtcIndex];
  // The lock bit sits in 11h, above the locked range, so a program can still clear it while
  // 00h-07h are locked.
  if (crtc.Protected() && crtcIndex <= kCrtcOverflow) {
    // Protected: only the line-compare bit of the overflow register moves.
    if (crtcIndex != kCrtcOverflow) return;
    // Merges the one open bit into the old register: with 1Fh stored and E0h written, 0Fh is
    // stored, so bit 4 is cleared and the timing bits stay.
    value =
        static_cast<uint8_t>((reg & ~kOverflowLineCompareBit) | (value & kOverflowLineCompareBit));
  }
  Store(reg, value);
  if (CrtcTimingRegister(crtcIndex)) RefreshTiming();
}

uint8_t Vga::Impl::ReadCrtc() const {
  return crtcIndex < vga::CrtcRegs::kCount ? crtc.raw[crtcIndex] : 0xFF;
}

void Vga::Impl::WriteGraphics(uint8_t value) {
  if (gcIndex < vga::GraphicsRegs::kCount) Store(gc.raw[gcIndex], value);
}

// Writes to 3C0h alternate between index and data. The flip-flop turns on every write, even when
// the selected register does not exist and the data is dropped; otherwise the next index would be
// taken as data.
void Vga::Impl::WriteAttribute(uint8_t value) {
  if (!attr.expectData) {
    // Bit 5 is kept with the index because Scanout::Compose shows only the overscan colour while
    // it is clear. SelectedIndex() strips it again, so 31h selects register 11h.
    Store(attr.index, value & 0x3F);
  } else {
    const uint8_t index = attr.SelectedIndex();
    if (index < vga::AttributeRegs::kPaletteCount) {
      Store(attr.raw[index], value & 0x3F);
    } else if (index < vga::AttributeRegs::kCount) {
      Store(attr.raw[index], value);
    }
  }
  attr.expectData = !attr.expectData;
}

uint8_t Vga::Impl::ReadAttribute() const {
  const uint8_t index = attr.SelectedIndex();
  return index < vga::AttributeRegs::kCount ? attr.raw[index] : 0x00;
}

uint8_t Vga::ReadPort(uint16_t p, Nanoseconds now) {
  Impl& v = *impl_;
  if (v.CrtcAt(p, port::kCrtcIndexColor, port::kCrtcIndexMono)) return v.crtcIndex;
  if (v.CrtcAt(p, port::kCrtcDataColor, port::kCrtcDataMono)) return v.ReadCrtc();
  if (v.CrtcAt(p, port::kInputStatus1Color, port::kInputStatus1Mono)) {
    // This read has a side effect: the next write to 3C0h is taken as an index, whatever state the
    // flip-flop was in.
    v.attr.expectData = false;
    return vga::InputStatus1(v.timing, now);
  }
  switch (p) {
    case port::kAttributeIndexData:
      return v.attr.index;
    case port::kAttributeDataRead:
      return v.ReadAttribute();
    // Reads and writes of 3C2h reach different registers; the miscellaneous output value is read
    // back at 3CCh.
    case port::kMiscOutputWrite:  // input status 0
      return 0x00;
    case port::kSequencerIndex:
      return v.seqIndex;
    case port::kSequencerData:
      return v.seqIndex < vga::SequencerRegs::kCount ? v.seq.raw[v.seqIndex] : 0xFF;
    case port::kPelMask:
      return v.dac.PelMask();
    case port::kDacReadIndex:
      return v.dac.State();
    case port::kDacWriteIndex:
      return v.dac.WriteIndex();
    case port::kDacData:
      return v.dac.ReadData();
    case port::kFeatureControlRead:
      return v.featureControl;
    case port::kMiscOutputRead:
      return v.misc.raw;
    case port::kGraphicsIndex:
      return v.gcIndex;
    case port::kGraphicsData:
      return v.gcIndex < vga::GraphicsRegs::kCount ? v.gc.raw[v.gcIndex] : 0xFF;
    default:
      return 0xFF;
  }
}

void Vga::WritePort(uint16_t p, uint8_t value, Nanoseconds /*now*/) {
  Impl& v = *impl_;
  if (v.CrtcAt(p, port::kCrtcIndexColor, port::kCrtcIndexMono)) {
    v.crtcIndex = value;
    return;
  }
  if (v.CrtcAt(p, port::kCrtcDataColor, port::kCrtcDataMono)) {
    v.WriteCrtc(value);
    return;
  }
  if (v.CrtcAt(p, port::kInputStatus1Color, port::kInputStatus1Mono)) {
    // The address that reads as input status 1 takes feature control on a write, which reads back
    // at 3CAh.
    v.featureControl = value;
    return;
  }
  switch (p) {
    case port::kAttributeIndexData:
      v.WriteAttribute(value);
      break;
    case port::kMiscOutputWrite:
      v.Store(v.misc.raw, value);
      // Must follow the store, since bits 2-3 of the new value select the dot clock.
      v.RefreshTiming();
      break;
    case port::kSequencerIndex:
      v.seqIndex = value;
      break;
    case port::kSequencerData:
      v.WriteSequencer(value);
      break;
    case port::kPelMask:
      // Rewriting the same mask leaves the picture clean, sparing a needless redraw.
      if (value != v.dac.PelMask()) {
        v.dac.SetPelMask(value);
        v.pictureDirty = true;
      }
      break;
    case port::kDacReadIndex:
      v.dac.SetReadIndex(value);
      break;
    case port::kDacWriteIndex:
      v.dac.SetWriteIndex(value);
      break;
    case port::kDacData:
      if (v.dac.WriteData(value)) v.pictureDirty = true;
      break;
    case port::kGraphicsIndex:
      v.gcIndex = value;
      break;
    case port::kGraphicsData:
      v.WriteGraphics(value);
      break;
    default:
      // Ports that are only read, such as 3C1h and 3CCh, also end here, and the write is ignored.
      break;
  }
}

}  // namespace pc
