#include "pc/vga/scanout.hpp"

#include <algorithm>
#include <array>

namespace pc::vga {
namespace {

constexpr int kGlyphStrideBytes = 32;
constexpr int kGraphicsDotsPerChar = 8;
constexpr int kColor256PixelsPerChar = 4;  // a 256-colour pixel is two dots

// Plane 2 offset of each of the eight character maps.
constexpr std::array<uint32_t, 8> kCharMapOffsets = {0x0000, 0x4000, 0x8000, 0xC000,
                                                     0x2000, 0x6000, 0xA000, 0xE000};

// Byte b spread over eight byte lanes, lane i holding bit (7 - i): the planar
// shift register's output for one plane, leftmost pixel in lane 0.
constexpr std::array<uint64_t, 256> MakeBitLanes() {
  std::array<uint64_t, 256> lanes{};
  for (int b = 0; b < 256; ++b) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) {
      if (b & (0x80 >> i)) v |= uint64_t{1} << (8 * i);
    }
    lanes[b] = v;
  }
  return lanes;
}
constexpr std::array<uint64_t, 256> kBitLanes = MakeBitLanes();

// Byte b as eight all-ones or all-zero words, leftmost pixel first: selects
// between a character's foreground and background colours.
using PixelMasks = std::array<std::array<uint32_t, 8>, 256>;
constexpr PixelMasks MakePixelMasks() {
  PixelMasks masks{};
  for (int b = 0; b < 256; ++b) {
    for (int i = 0; i < 8; ++i) masks[b][i] = (b & (0x80 >> i)) ? 0xFFFFFFFFu : 0u;
  }
  return masks;
}
constexpr PixelMasks kPixelMasks = MakePixelMasks();

// The CRTC's 16-bit memory address counter mapped to a plane offset: word
// and doubleword addressing rotate the counter left by one or two bits (word
// mode takes bit 13 or 15 into bit 0); 17h bits 0-1 can put the row scan
// counter on address bits 13 and 14.
class AddressMapping {
 public:
  explicit AddressMapping(const CrtcRegs& crtc)
      : doubleword_(crtc.DoublewordMode()),
        word_(!crtc.DoublewordMode() && !crtc.ByteMode()),
        wordWrapBit_(crtc.WordWrapFromBit15() ? 15 : 13),
        rowScanBit13_(crtc.RowScanGivesAddress13()),
        rowScanBit14_(crtc.RowScanGivesAddress14()) {}

  bool UsesRowScan() const { return rowScanBit13_ || rowScanBit14_; }

  uint32_t Map(uint32_t ma, int rowScan) const {
    uint32_t a = ma;
    if (doubleword_) {
      a = (ma << 2) | ((ma >> 14) & 3);
    } else if (word_) {
      a = (ma << 1) | ((ma >> wordWrapBit_) & 1);
    }
    if (rowScanBit13_) a = (a & ~0x2000u) | (static_cast<uint32_t>(rowScan & 1) << 13);
    if (rowScanBit14_) a = (a & ~0x4000u) | (static_cast<uint32_t>(rowScan & 2) << 13);
    return a & kPlaneAddressMask;
  }

 private:
  bool doubleword_;
  bool word_;
  int wordWrapBit_;
  bool rowScanBit13_;
  bool rowScanBit14_;
};

// The memory address counter moves every 1, 2 or 4 character clocks: the
// shift from character to address.
int CharClocksPerAddressShift(const CrtcRegs& crtc) {
  if (crtc.CountBy2()) return 1;
  return crtc.CountBy4() ? 2 : 0;
}

// The 8-bit DAC index the attribute controller makes of a 4-bit colour.
uint8_t AttributeColor(const AttributeRegs& attr, int color4) {
  const uint8_t entry = attr.Palette(color4 & attr.ColorPlaneEnable());
  const uint8_t select = attr.ColorSelect();
  const uint8_t low6 = attr.ColorSelectGivesBits54()
                           ? static_cast<uint8_t>(((select & 3) << 4) | (entry & 0x0F))
                           : entry;
  return static_cast<uint8_t>(low6 | ((select >> 2) & 3) << 6);
}

// A text cell's attribute byte.
struct TextAttribute {
  uint8_t raw;
  int Foreground() const { return raw & 0x0F; }
  // Four bits, or three when bit 7 means blinking.
  int Background(bool blinkEnabled) const { return (raw >> 4) & (blinkEnabled ? 0x07 : 0x0F); }
  bool Blinks() const { return Bit(raw, 7); }
  // Bit 3 chooses character map A (set) or B.
  bool UsesMapA() const { return Bit(raw, 3); }
};

constexpr bool IsLineDrawingCode(uint8_t code) { return code >= 0xC0 && code <= 0xDF; }

// Pixels the line starts to the right by: horizontal pel panning.
int PanningPixels(const AttributeRegs& attr, bool text, int dotsPerChar) {
  const int pan = attr.PelPanning();
  if (attr.EightBitColor()) return (pan & 7) / 2;
  if (text && dotsPerChar == 9) return pan >= 8 ? 0 : pan + 1;
  return pan >= 8 ? 0 : pan;
}

// The CRTC's row counters as the beam moves down the frame.
class RowCounter {
 public:
  explicit RowCounter(const CrtcRegs& crtc)
      : crtc_(crtc), rowStart_(crtc.StartAddress()), rowScan_(crtc.PresetRowScan()) {}

  uint32_t RowStart() const { return rowStart_; }
  int RowScan() const { return rowScan_; }

  // Returns true when the line just ended matches the line compare value:
  // the lines after it show memory from address 0.
  bool EndLine(int line) {
    if (line == crtc_.LineCompare()) {
      rowStart_ = 0;
      rowScan_ = 0;
      return true;
    }
    // With double scanning the row scan counter moves on every second line.
    if (crtc_.DoubleScan() && (line & 1) == 0) return false;
    if (rowScan_ == crtc_.MaxScanLine()) {
      rowScan_ = 0;
      rowStart_ = (rowStart_ + 2u * static_cast<uint32_t>(crtc_.Offset())) & 0xFFFF;
    } else {
      rowScan_ = (rowScan_ + 1) & 0x1F;
    }
    return false;
  }

 private:
  const CrtcRegs& crtc_;
  uint32_t rowStart_;
  int rowScan_;
};

// What the blink phases and the cursor make of one text line: the cursor's
// column + 1 when the line shows it (else 0), and the character blink phase
// when the line has blinking characters.
uint32_t TextLinePhases(const CrtcRegs& crtc, BlinkPhases blink, int rowScan, uint32_t rowStart,
                        int fetched, int addressShift, bool blinkingCells) {
  uint32_t phases = blinkingCells && blink.charactersOn ? 1u : 0u;
  const bool cursorRow = blink.cursorOn && !crtc.CursorDisabled() && crtc.CursorStart() <= rowScan &&
                         rowScan <= crtc.CursorEnd();
  if (cursorRow) {
    const uint32_t cursorMa = (crtc.CursorLocation() + static_cast<uint32_t>(crtc.CursorSkew())) & 0xFFFF;
    const uint32_t column = (cursorMa - rowStart) & 0xFFFF;
    if (column < static_cast<uint32_t>(fetched >> addressShift) + 1) phases |= (column + 1) << 1;
  }
  return phases;
}

}  // namespace

BlinkPhases BlinkAt(int64_t frameNumber) {
  return {.cursorOn = (frameNumber & 8) == 0, .charactersOn = (frameNumber & 16) == 0};
}

bool Scanout::SameTextInputs(const ScanoutSources& s) {
  std::vector<uint8_t>& now = textInputsNow_;  // kept to reuse its storage
  now.clear();
  auto add = [&now](const auto& bytes) { now.insert(now.end(), std::begin(bytes), std::end(bytes)); };
  add(s.seq.raw);
  // The cursor's shape and place are taken per line instead.
  auto crtc = s.crtc.raw;
  for (uint8_t i : {0x0A, 0x0B, 0x0E, 0x0F}) crtc[i] = 0;
  add(crtc);
  add(s.gc.raw);
  add(s.attr.raw);
  const auto& rgb = s.dac.MaskedRgbTable();
  const auto* rgbBytes = reinterpret_cast<const uint8_t*>(rgb.data());
  now.insert(now.end(), rgbBytes, rgbBytes + rgb.size() * sizeof(uint32_t));
  add(s.memory.PlaneAt(2));  // the fonts
  now.push_back(s.gc.GraphicsMode());
  const bool same = now == textInputs_;
  std::swap(textInputs_, now);
  return same;
}

void Scanout::Compose(const ScanoutSources& s, BlinkPhases blink, FrameBuffer& out, bool outHoldsLast,
                      int& firstLine, int& lastLine) {
  const bool text = !s.gc.GraphicsMode();
  const int chars = std::clamp(s.timing.horizontalDisplayChars, 0, s.timing.horizontalTotalChars);
  const int lines = std::clamp(s.timing.verticalDisplayLines, 0, s.timing.verticalTotalLines);
  const int dotsPerChar = s.seq.DotsPerChar();
  const int cellWidth = text                     ? dotsPerChar
                        : s.attr.EightBitColor() ? kColor256PixelsPerChar
                                                 : kGraphicsDotsPerChar;
  const int width = chars * cellWidth;
  const bool sameSize = out.width == width && out.height == lines;
  out.width = width;
  out.height = lines;
  out.pixels.resize(width * lines);
  firstLine = 0;
  lastLine = lines;

  if (s.seq.ScreenOff()) {
    std::fill(out.pixels.begin(), out.pixels.end(), 0u);
    textInputs_.clear();  // `out` no longer shows any text lines
    return;
  }
  if (!s.attr.PaletteAddressSource()) {
    // While the CPU owns the palette the display shows the overscan colour.
    std::fill(out.pixels.begin(), out.pixels.end(), s.dac.MaskedRgb(s.attr.Overscan()));
    textInputs_.clear();
    return;
  }

  for (int c = 0; c < 16; ++c) {
    attributeRgb_[c] = s.dac.MaskedRgb(AttributeColor(s.attr, c));
  }
  // One character more than shown, for the pixels panning brings in.
  const int fetched = chars + 1;
  addresses_.resize(fetched);
  line_.resize(fetched * cellWidth);

  const int addressShift = CharClocksPerAddressShift(s.crtc);
  int panning = PanningPixels(s.attr, text, dotsPerChar);
  const AddressMapping mapping(s.crtc);
  RowCounter rows(s.crtc);
  int64_t addressesKey = -1;  // what addresses_ holds: row start and row scan bits
  // A text line is composed again only when its cells or anything else it
  // shows changed: an idle or slowly written text screen costs next to nothing.
  // Taken for every text picture, so it always describes `out`; a graphics
  // picture forgets it.
  bool sameInputs = false;
  if (text) {
    sameInputs = SameTextInputs(s);
  } else {
    textInputs_.clear();
  }
  const bool textReuse = text && panning == 0 && sameInputs && outHoldsLast && sameSize;
  const size_t lineInputSize = static_cast<size_t>(fetched) + 2;
  if (text) lineInputs_.resize(lineInputSize * static_cast<size_t>(lines));
  if (textReuse) {
    firstLine = lines;
    lastLine = 0;
  }
  for (int y = 0; y < lines; ++y) {
    const uint32_t rowStart = rows.RowStart() + static_cast<uint32_t>(s.crtc.BytePanning());
    const int64_t key = int64_t{rowStart} << 2 | (mapping.UsesRowScan() ? rows.RowScan() & 3 : 0);
    if (key != addressesKey) {
      addressesKey = key;
      for (int c = 0; c < fetched; ++c) {
        const uint32_t ma = (rowStart + static_cast<uint32_t>(c >> addressShift)) & 0xFFFF;
        addresses_[c] = mapping.Map(ma, rows.RowScan());
      }
    }
    // Without panning the line goes straight into the frame; with it, one
    // character more goes through the line buffer.
    uint32_t* row = out.pixels.data() + static_cast<ptrdiff_t>(y) * width;
    uint32_t* dst = panning == 0 ? row : line_.data();
    const int count = panning == 0 ? chars : fetched;
    if (text) {
      uint32_t* inputs = &lineInputs_[lineInputSize * static_cast<size_t>(y)];
      const uint32_t where = rowStart << 5 | static_cast<uint32_t>(rows.RowScan());
      bool same = textReuse && inputs[0] == where;
      inputs[0] = where;
      const Plane& cells = s.memory.PlaneAt(0);
      const Plane& attributes = s.memory.PlaneAt(1);
      bool blinking = false;
      for (int c = 0; c < fetched; ++c) {
        const uint32_t cell = uint32_t{cells[addresses_[c]]} << 8 | attributes[addresses_[c]];
        blinking = blinking || (cell & 0x80);
        same = same && inputs[c + 1] == cell;
        inputs[c + 1] = cell;
      }
      // The blink phases matter only to lines that show the cursor or a
      // blinking character.
      const uint32_t phases = TextLinePhases(s.crtc, blink, rows.RowScan(), rowStart, fetched, addressShift,
                                             blinking && s.attr.Blink());
      same = same && inputs[fetched + 1] == phases;
      inputs[fetched + 1] = phases;
      if (same) {
        if (rows.EndLine(y) && s.attr.PanningStopsAtLineCompare()) panning = 0;
        continue;
      }
      if (textReuse) {
        firstLine = std::min(firstLine, y);
        lastLine = y + 1;
      }
      ComposeTextLine(s, blink, count, rows.RowScan(), rowStart, dst);
    } else {
      ComposeGraphicsLine(s, count, dst);
    }
    if (panning != 0) std::copy_n(line_.begin() + panning, width, row);
    if (rows.EndLine(y) && s.attr.PanningStopsAtLineCompare()) panning = 0;
  }
}

void Scanout::ComposeTextLine(const ScanoutSources& s, BlinkPhases blink, int chars, int rowScan,
                              uint32_t rowStart, uint32_t* dst) {
  const Plane& characters = s.memory.PlaneAt(0);
  const Plane& attributes = s.memory.PlaneAt(1);
  const Plane& font = s.memory.PlaneAt(2);
  const uint32_t fontA = kCharMapOffsets[s.seq.CharMapA()] + static_cast<uint32_t>(rowScan);
  const uint32_t fontB = kCharMapOffsets[s.seq.CharMapB()] + static_cast<uint32_t>(rowScan);
  const bool nineDots = s.seq.DotsPerChar() == 9;
  const bool blinkEnabled = s.attr.Blink();
  const bool lineGraphics = s.attr.LineGraphics();

  const CrtcRegs& crtc = s.crtc;
  const bool cursorRow = blink.cursorOn && !crtc.CursorDisabled() &&
                         crtc.CursorStart() <= rowScan && rowScan <= crtc.CursorEnd();
  const uint32_t cursorMa =
      (crtc.CursorLocation() + static_cast<uint32_t>(crtc.CursorSkew())) & 0xFFFF;
  const int addressShift = CharClocksPerAddressShift(crtc);

  for (int c = 0; c < chars; ++c) {
    const uint32_t a = addresses_[c];
    const uint8_t code = characters[a];
    const TextAttribute attribute{attributes[a]};
    const uint32_t glyphRow =
        ((attribute.UsesMapA() ? fontA : fontB) + code * uint32_t{kGlyphStrideBytes}) &
        kPlaneAddressMask;
    uint8_t bits = font[glyphRow];
    const int fg = attribute.Foreground();
    const int bg = attribute.Background(blinkEnabled);
    // In the blink's off phase the foreground takes the background colour.
    int shownFg = (blinkEnabled && attribute.Blinks() && !blink.charactersOn) ? bg : fg;
    const uint32_t ma = (rowStart + static_cast<uint32_t>(c >> addressShift)) & 0xFFFF;
    const bool cursor = cursorRow && ma == cursorMa;
    if (cursor) {
      bits = 0xFF;
      shownFg = fg;
    }
    const uint32_t fgRgb = attributeRgb_[shownFg];
    const uint32_t bgRgb = attributeRgb_[bg];
    const std::array<uint32_t, 8>& mask = kPixelMasks[bits];
    for (int i = 0; i < 8; ++i) dst[i] = bgRgb ^ ((fgRgb ^ bgRgb) & mask[i]);
    if (nineDots) {
      // The ninth dot repeats the eighth for the line-drawing codes C0h-DFh.
      const bool extend = cursor || (lineGraphics && IsLineDrawingCode(code) && (bits & 1));
      dst[8] = extend ? fgRgb : bgRgb;
      dst += 9;
    } else {
      dst += 8;
    }
  }
}

void Scanout::ComposeGraphicsLine(const ScanoutSources& s, int chars, uint32_t* dst) {
  const Plane& p0 = s.memory.PlaneAt(0);
  const Plane& p1 = s.memory.PlaneAt(1);
  const Plane& p2 = s.memory.PlaneAt(2);
  const Plane& p3 = s.memory.PlaneAt(3);
  const std::array<uint32_t, 256>& dacRgb = s.dac.MaskedRgbTable();
  const ShiftMode shift = s.gc.Shift();
  const bool eightBit = s.attr.EightBitColor();

  if (shift == ShiftMode::kColor256 && eightBit) {
    // Each character clock shows the byte of every plane as one pixel.
    for (int c = 0; c < chars; ++c) {
      const uint32_t a = addresses_[c];
      dst[0] = dacRgb[p0[a]];
      dst[1] = dacRgb[p1[a]];
      dst[2] = dacRgb[p2[a]];
      dst[3] = dacRgb[p3[a]];
      dst += 4;
    }
    return;
  }

  for (int c = 0; c < chars; ++c) {
    const uint32_t a = addresses_[c];
    // The shift registers' eight 4-bit values of this character clock.
    std::array<uint8_t, 8> nibbles{};
    switch (shift) {
      case ShiftMode::kPlanar: {
        const uint64_t v = kBitLanes[p0[a]] | kBitLanes[p1[a]] << 1 | kBitLanes[p2[a]] << 2 |
                           kBitLanes[p3[a]] << 3;
        for (int i = 0; i < 8; ++i) nibbles[i] = (v >> (8 * i)) & 0x0F;
        break;
      }
      case ShiftMode::kInterleaved:
        // Two bits a pixel: planes 0 and 2 give the first four, 1 and 3 the rest.
        for (int i = 0; i < 4; ++i) {
          const int at = 6 - 2 * i;
          nibbles[i] = static_cast<uint8_t>(((p0[a] >> at) & 3) | ((p2[a] >> at) & 3) << 2);
          nibbles[i + 4] = static_cast<uint8_t>(((p1[a] >> at) & 3) | ((p3[a] >> at) & 3) << 2);
        }
        break;
      case ShiftMode::kColor256: {
        const std::array<uint8_t, 4> bytes = {p0[a], p1[a], p2[a], p3[a]};
        for (int i = 0; i < 4; ++i) {
          nibbles[2 * i] = bytes[i] >> 4;
          nibbles[2 * i + 1] = bytes[i] & 0x0F;
        }
        break;
      }
    }
    if (eightBit) {
      // Two 4-bit values make one 8-bit pixel, two dots wide.
      for (int i = 0; i < 4; ++i) {
        dst[i] = dacRgb[static_cast<uint8_t>(nibbles[2 * i] << 4 | nibbles[2 * i + 1])];
      }
      dst += 4;
    } else {
      for (int i = 0; i < 8; ++i) dst[i] = attributeRgb_[nibbles[i]];
      dst += 8;
    }
  }
}

}  // namespace pc::vga
