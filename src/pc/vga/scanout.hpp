#pragma once
// Scan-out: the picture the CRTC, sequencer, attribute controller and DAC make
// of display memory, line by line, from the registers alone.
#include <cstdint>
#include <vector>

#include "pc/vga/dac.hpp"
#include "pc/vga/frame.hpp"
#include "pc/vga/memory.hpp"
#include "pc/vga/registers.hpp"
#include "pc/vga/vga.hpp"

namespace pc::vga {

struct ScanoutSources {
  const SequencerRegs& seq;
  const CrtcRegs& crtc;
  const GraphicsRegs& gc;
  const AttributeRegs& attr;
  const Dac& dac;
  const VideoMemory& memory;
  const VgaTiming& timing;
};

// Text blinking: the cursor is on for 8 frames and off for 8, blinking
// characters are on for 16 and off for 16.
struct BlinkPhases {
  bool cursorOn = true;
  bool charactersOn = true;
  bool operator==(const BlinkPhases&) const = default;
};
BlinkPhases BlinkAt(int64_t frameNumber);

class Scanout {
 public:
  // Replaces `out`'s size and pixels (serial and refresh rate are the
  // caller's). When `out` still holds the last composition, text lines whose
  // inputs are unchanged keep their pixels; [firstLine, lastLine) receives
  // the lines that were composed anew.
  void Compose(const ScanoutSources& s, BlinkPhases blink, FrameBuffer& out, bool outHoldsLast,
               int& firstLine, int& lastLine);

 private:
  // Each writes `chars` characters' pixels to dst, from addresses_.
  void ComposeTextLine(const ScanoutSources& s, BlinkPhases blink, int chars, int rowScan,
                       uint32_t rowStart, uint32_t* dst);
  void ComposeGraphicsLine(const ScanoutSources& s, int chars, uint32_t* dst);

  // Everything but the character cells that a text picture depends on, as
  // it was at the last composition.
  bool SameTextInputs(const ScanoutSources& s);

  std::vector<uint8_t> textInputs_;
  std::vector<uint8_t> textInputsNow_;
  std::vector<uint32_t> lineInputs_;  // per line: row address and scan, then the cells
  std::vector<uint32_t> addresses_;          // display-memory address of each character of a line
  std::vector<uint32_t> line_;               // one line's pixels, with room for pel panning
  std::array<uint32_t, 16> attributeRgb_{};  // 4-bit colour through the attribute palette
};

}  // namespace pc::vga
