// pc::Vga: construction, memory access, the register files' read-back and
// the composition of frames with their change tracking.
#include "pc/vga/vga.hpp"

#include <algorithm>
#include <cstring>

#include "pc/vga/impl.hpp"
#include "pc/vga/timing.hpp"

namespace pc {

// Power-on: every register zero except what lets a program use the adapter
// before a mode is set: colour I/O addresses, the sequencer running, all
// planes writable one byte each, plain writes, the palette visible and all
// colour planes enabled. The BIOS then sets mode 03h.
Vga::Impl::Impl() {
  misc.raw = 0x01;
  seq.raw[0] = 0x03;
  seq.raw[2] = 0x0F;
  seq.raw[4] = 0x06;
  gc.raw[8] = 0xFF;
  attr.raw[0x12] = 0x0F;
  attr.index = 0x20;
  timing = vga::ComputeTiming(misc, seq, crtc);
}

void Vga::Impl::RefreshTiming() {
  const VgaTiming next = vga::ComputeTiming(misc, seq, crtc);
  if (vga::SameTiming(next, timing)) return;
  timing = next;
  ++timingSerial;
}

void Vga::Impl::Compose(Nanoseconds now) {
  const bool text = !gc.GraphicsMode();
  // Blinking only shows in text mode; graphics pictures ignore the phase.
  const vga::BlinkPhases blink =
      text ? vga::BlinkAt(vga::FrameNumber(timing, now)) : vga::BlinkPhases{};
  frame.refreshHz = timing.refreshHz;
  if (composedOnce && !pictureDirty && blink == composedBlink) return;

  const vga::ScanoutSources sources{seq, crtc, gc, attr, dac, memory, timing};
  // scratch always holds the last composition, so the scan-out can keep
  // the lines that did not change.
  int first = 0, last = 0;
  scanout.Compose(sources, blink, scratch, composedOnce, first, last);
  pictureDirty = false;
  composedBlink = blink;
  const bool sameSize = composedOnce && scratch.width == frame.width && scratch.height == frame.height;
  composedOnce = true;
  if (sameSize) {
    // Narrow the recomposed band to the rows that really differ.
    const auto rowBytes = static_cast<size_t>(scratch.width) * sizeof(uint32_t);
    auto rowDiffers = [&](int y) {
      const size_t at = static_cast<size_t>(y) * static_cast<size_t>(scratch.width);
      return std::memcmp(&scratch.pixels[at], &frame.pixels[at], rowBytes) != 0;
    };
    while (first < last && !rowDiffers(first)) ++first;
    while (last > first && !rowDiffers(last - 1)) --last;
    if (first >= last) return;  // nothing recomposed, or nothing different
    const size_t from = static_cast<size_t>(first) * static_cast<size_t>(scratch.width);
    std::copy(scratch.pixels.begin() + static_cast<ptrdiff_t>(from),
              scratch.pixels.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(last) * scratch.width),
              frame.pixels.begin() + static_cast<ptrdiff_t>(from));
  } else {
    frame.pixels = scratch.pixels;
    frame.width = scratch.width;
    frame.height = scratch.height;
    first = 0;
    last = scratch.height;
  }
  frame.changedFirstRow = first;
  frame.changedLastRow = last;
  ++frame.serial;
}

Vga::Vga() : impl_(std::make_unique<Impl>()) {}
Vga::~Vga() = default;
Vga::Vga(Vga&&) noexcept = default;
Vga& Vga::operator=(Vga&&) noexcept = default;

uint8_t Vga::ReadMemory(uint32_t offset) {
  return impl_->memory.Read(offset, impl_->seq, impl_->gc);
}

void Vga::WriteMemory(uint32_t offset, uint8_t value) {
  if (impl_->memory.Write(offset, value, impl_->seq, impl_->gc)) impl_->pictureDirty = true;
}

std::span<uint8_t, 65536> Vga::Plane(int plane) {
  // Whoever takes a writable plane may change the picture.
  impl_->pictureDirty = true;
  return std::span<uint8_t, 65536>(impl_->memory.PlaneAt(plane));
}

std::span<const uint8_t, 65536> Vga::Plane(int plane) const {
  return std::span<const uint8_t, 65536>(impl_->memory.PlaneAt(plane));
}

VgaTiming Vga::Timing() const { return impl_->timing; }
uint64_t Vga::TimingSerial() const { return impl_->timingSerial; }

Nanoseconds Vga::NextRetraceStartNs(Nanoseconds now) const {
  return vga::NextRetraceStart(impl_->timing, now);
}

void Vga::ComposeFrame(Nanoseconds now) { impl_->Compose(now); }
const FrameBuffer& Vga::LastFrame() const { return impl_->frame; }

bool Vga::TextModeActive() const { return !impl_->gc.GraphicsMode(); }

uint8_t Vga::Sequencer(uint8_t index) const {
  return index < vga::SequencerRegs::kCount ? impl_->seq.raw[index] : 0xFF;
}
uint8_t Vga::Crtc(uint8_t index) const {
  return index < vga::CrtcRegs::kCount ? impl_->crtc.raw[index] : 0xFF;
}
uint8_t Vga::GraphicsController(uint8_t index) const {
  return index < vga::GraphicsRegs::kCount ? impl_->gc.raw[index] : 0xFF;
}
uint8_t Vga::AttributeController(uint8_t index) const {
  return index < vga::AttributeRegs::kCount ? impl_->attr.raw[index] : 0xFF;
}
uint8_t Vga::MiscOutput() const { return impl_->misc.raw; }
std::array<uint8_t, 3> Vga::DacEntry(uint8_t index) const { return impl_->dac.EntryAt(index); }

}  // namespace pc
