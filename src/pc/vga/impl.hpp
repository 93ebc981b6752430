#pragma once
// The adapter's state behind pc::Vga: the register files, display memory, the
// DAC, the timing they give and the composed picture.
#include <cstdint>

#include "pc/vga/dac.hpp"
#include "pc/vga/frame.hpp"
#include "pc/vga/memory.hpp"
#include "pc/vga/registers.hpp"
#include "pc/vga/scanout.hpp"
#include "pc/vga/vga.hpp"

namespace pc {

struct Vga::Impl {
  vga::MiscOutputReg misc;
  vga::SequencerRegs seq;
  vga::CrtcRegs crtc;
  vga::GraphicsRegs gc;
  vga::AttributeRegs attr;
  uint8_t seqIndex = 0;
  uint8_t crtcIndex = 0;
  uint8_t gcIndex = 0;
  uint8_t featureControl = 0;
  vga::Dac dac;
  vga::VideoMemory memory;

  VgaTiming timing;
  uint64_t timingSerial = 0;

  vga::Scanout scanout;
  FrameBuffer frame;
  FrameBuffer scratch;
  // Something the picture depends on changed since the last composition.
  bool pictureDirty = true;
  bool composedOnce = false;
  vga::BlinkPhases composedBlink;

  Impl();

  // Stores a register byte; a changed value marks the picture dirty.
  void Store(uint8_t& reg, uint8_t value) {
    if (reg == value) return;
    reg = value;
    pictureDirty = true;
  }
  // Recomputes the timing after a register it depends on was written.
  void RefreshTiming();

  void WriteSequencer(uint8_t value);
  void WriteCrtc(uint8_t value);
  void WriteGraphics(uint8_t value);
  void WriteAttribute(uint8_t value);
  uint8_t ReadCrtc() const;
  uint8_t ReadAttribute() const;
  bool CrtcAt(uint16_t port, uint16_t colorPort, uint16_t monoPort) const {
    return port == (misc.ColorIoAddresses() ? colorPort : monoPort);
  }

  void Compose(Nanoseconds now);
};

}  // namespace pc
