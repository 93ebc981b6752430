#pragma once
// PaletteControl: the colour look-up table (DAC) of the adapter, one entry
// through the BIOS, all entries to black, or a whole palette faded in from
// black over 63 frames; beside it the adapter operations the effects and
// the picture loaders need: the wait for the vertical retrace, the CRTC
// maximum-scan-line field and the BIOS switch to mode 13h.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace pc {
class Machine;
}

namespace vexil {

// 256 entries of red, green, blue, each 0..63.
inline constexpr std::size_t kPaletteEntries = 256;
inline constexpr std::size_t kPaletteBytes = 3 * kPaletteEntries;
using Palette = std::array<uint8_t, kPaletteBytes>;

class PaletteControl {
 public:
  // The work area's size: one scaled palette and a little slack.
  static constexpr std::size_t kPaletteBufferBytes = 776;
  // Steps of a fade: k = 2 .. 64 sixty-fourths of each value.
  static constexpr int kFadeFirstStep = 2;
  static constexpr int kFadeLastStep = 64;

  explicit PaletteControl(pc::Machine& machine);
  PaletteControl(const PaletteControl&) = delete;
  PaletteControl& operator=(const PaletteControl&) = delete;

  // Start-up: takes the fade's work area from the heap for good; too little
  // memory ends the program with run-time error 203.
  void PaletteInit();

  // INT 10h AX=1010h: one entry, each value 0..63.
  void SetDacColour(uint16_t index, uint8_t red, uint8_t green, uint8_t blue);
  // Entries 0 to 255 black, one BIOS call each.
  void BlackOutPaletteBios();
  // Through the ports: PEL mask FFh, then entries 255 down to 1 black.
  // Entry 0 keeps its colour (black after a mode set).
  void BlackOutPalette();
  // count entries from first on, wrapping from 255 to 0, three bytes of
  // source each. Only the whole entries source holds are written.
  void WriteDacBlock(uint8_t first, uint16_t count, std::span<const uint8_t> source);
  // From black to palette in 63 steps, one a retrace: 63 frames in all.
  void FadeInPalette(const Palette& palette);
  // Returns when the next vertical retrace begins, also when called during
  // one.
  void WaitRetrace();
  // CRTC 09h bits 0-4 = n and 1Fh, bits 5-7 kept: each pixel row takes
  // n + 1 scan lines.
  void SetMaxScanLine(uint16_t n);
  // INT 10h AX=0013h: 320 x 200, 256 colours, chained.
  void SetMode13h();

  // The fade's work area (empty before PaletteInit).
  std::span<const uint8_t> PaletteBuffer() const { return paletteBuffer_; }

 private:
  pc::Machine& machine_;
  std::vector<uint8_t> paletteBuffer_;
};

}  // namespace vexil
