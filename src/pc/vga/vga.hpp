#pragma once
// The VGA adapter: four 64 KB planes, the sequencer, graphics controller,
// attribute controller, CRTC, DAC and the input status register. Everything
// it shows and every retrace it reports is computed from its registers and
// the virtual time it is given.
#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "pc/clock.hpp"
#include "pc/vga/frame.hpp"

namespace pc {

// Frame geometry and timing derived from the registers.
struct VgaTiming {
  double dotClockHz = 0;     // 25.175 or 28.322 MHz from misc bits 2-3
  int dotsPerChar = 0;       // 8 or 9, clocking mode bit 0
  int horizontalTotalChars = 0;
  int horizontalDisplayChars = 0;
  int verticalTotalLines = 0;
  int verticalDisplayLines = 0;
  int verticalRetraceStart = 0;
  int verticalRetraceEnd = 0;  // first line after the retrace
  Nanoseconds lineNs = 0;      // one scan line, rounded to whole ns
  Nanoseconds frameNs = 0;     // one frame
  double refreshHz = 0;
};

class Vga {
 public:
  Vga();
  ~Vga();
  Vga(Vga&&) noexcept;
  Vga& operator=(Vga&&) noexcept;

  // CPU side. Ports 3B0h-3DFh; `now` is the virtual time of the access.
  uint8_t ReadPort(uint16_t port, Nanoseconds now);
  void WritePort(uint16_t port, uint8_t value, Nanoseconds now);

  // The 128 KB at A0000h-BFFFFh, `offset` counted from A0000h (0..1FFFFh).
  // The graphics controller's memory map decides what answers; an unmapped
  // read gives FFh and an unmapped write is lost.
  uint8_t ReadMemory(uint32_t offset);
  void WriteMemory(uint32_t offset, uint8_t value);

  // Direct plane access, as the BIOS uses it for fonts and clearing.
  std::span<uint8_t, 65536> Plane(int plane);
  std::span<const uint8_t, 65536> Plane(int plane) const;

  VgaTiming Timing() const;
  // Grows whenever a register that changes the timing is written.
  uint64_t TimingSerial() const;
  // Start of the first vertical retrace strictly after `now`.
  Nanoseconds NextRetraceStartNs(Nanoseconds now) const;

  // Composes the picture from the registers and memory as they are now; the
  // blink phases come from the number of frames up to `now`. Returns at once
  // when nothing that the picture depends on changed since the last call.
  void ComposeFrame(Nanoseconds now);
  // The last composed picture. Its serial grows only when a composition
  // gave a picture that differs from the one before (size or any pixel).
  const FrameBuffer& LastFrame() const;

  // Graphics controller 06h bit 0 clear: the adapter shows text.
  bool TextModeActive() const;

  // Register files, readable for the BIOS, the console and tests.
  uint8_t Sequencer(uint8_t index) const;
  uint8_t Crtc(uint8_t index) const;
  uint8_t GraphicsController(uint8_t index) const;
  uint8_t AttributeController(uint8_t index) const;
  uint8_t MiscOutput() const;
  // DAC entry as stored: three 6-bit values.
  std::array<uint8_t, 3> DacEntry(uint8_t index) const;

 private:
  struct Impl;  // impl.hpp; the port decoding is in ports.cpp
  std::unique_ptr<Impl> impl_;
};

}  // namespace pc
