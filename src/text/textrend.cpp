#include "text/textrend.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>

#include "display/draw.hpp"
#include "display/vgaregs.hpp"
#include "display/vidmode.hpp"
#include "pc/machine.hpp"

namespace vexil {

namespace {
// Int 10h AX=1130h, BH: which ROM character set to point at.
constexpr uint8_t kBiosFont8x14 = 2;
constexpr uint8_t kBiosFont8x8 = 3;

constexpr uint8_t kCellWidth = 8;
constexpr uint8_t kRomHeight8x8 = 8;
constexpr uint8_t kRomHeight8x14 = 14;
constexpr std::size_t kMaxTextLength = 255;
constexpr uint8_t kSpace = ' ';

// Coordinates enter the address arithmetic as 16-bit words: x div 4 is a
// shift, x mod 4 the low two bits, and offsets wrap at 64 KB.
constexpr uint16_t Word(int16_t v) { return static_cast<uint16_t>(v); }
constexpr uint16_t Wrap16(uint32_t v) { return static_cast<uint16_t>(v & 0xFFFF); }
constexpr int16_t Advance(int16_t x, uint16_t by) { return static_cast<int16_t>(Word(x) + by); }

// The text of a colour mark as a number: leading blanks, then an optional
// sign and one or more decimal digits up to the end. Only the low 8 bits are
// kept, so the digits are summed modulo 256 and no length overflows.
std::optional<uint8_t> MarkColour(std::string_view mark) {
  std::size_t i = 0;
  while (i < mark.size() && mark[i] == ' ') ++i;
  bool negative = false;
  if (i < mark.size() && (mark[i] == '+' || mark[i] == '-')) {
    negative = mark[i] == '-';
    ++i;
  }
  if (i == mark.size()) return std::nullopt;
  uint8_t value = 0;
  for (; i < mark.size(); ++i) {
    const char ch = mark[i];
    if (ch < '0' || ch > '9') return std::nullopt;
    value = static_cast<uint8_t>(value * 10 + (ch - '0'));
  }
  return negative ? static_cast<uint8_t>(0u - value) : value;
}
}  // namespace

TextRender::TextRender(pc::Machine& machine, VideoMode& video, Draw& draw)
    : machine_(machine), video_(video), draw_(draw) {}

void TextRender::TextInit() { type_ = 0; }

void TextRender::LoadRomFont() {
  romFont8x8_ = machine_.bios().FontInfo(kBiosFont8x8);
  romFont8x14_ = machine_.bios().FontInfo(kBiosFont8x14);
  SelectRomSet(romFont8x8_, kRomHeight8x8);
  type_ = 0;
}

void TextRender::SelectFont(uint16_t type) {
  type_ = static_cast<uint8_t>(type);
  if (type == kFont8x14) {
    SelectRomSet(romFont8x14_, kRomHeight8x14);
  } else {
    // No font is ever loaded for type 2, so it draws with the 8x8 set too.
    SelectRomSet(romFont8x8_, kRomHeight8x8);
  }
}

void TextRender::SelectRomSet(pc::FarPointer table, uint8_t cellHeight) {
  glyphTable_ = table;
  cellHeight_ = cellHeight;
  cellWidth_ = kCellWidth;
  firstCode_ = 0;
  reverseRows_ = true;
}

uint8_t TextRender::LineHeight() const { return static_cast<uint8_t>(cellHeight_ + 1); }

uint8_t TextRender::GlyphWidth(uint8_t) const { return cellWidth_; }

uint16_t TextRender::TextWidth(std::string_view text) const {
  uint16_t width = 0;
  bool inMark = false;
  for (const char ch : text) {
    const auto c = static_cast<uint8_t>(ch);
    if (inMark) {
      inMark = c != kMarkClose;
    } else if (c == kMarkOpen) {
      inMark = true;
    } else {
      width = static_cast<uint16_t>(width + GlyphWidth(c));
    }
  }
  return width;
}

std::string TextRender::CentreText(uint16_t width, std::string_view text) const {
  // One space more on each side while the wider text still fits.
  std::size_t pad = 0;
  const auto padded = [&](std::size_t spaces) {
    std::string s(spaces, kSpace);
    s += text;
    s.append(spaces, kSpace);
    return s;
  };
  while (text.size() + 2 * (pad + 1) <= kMaxTextLength && TextWidth(padded(pad + 1)) <= width) {
    ++pad;
  }
  return padded(pad);
}

uint8_t TextRender::DrawGlyph(uint8_t c, int16_t x, int16_t y, uint8_t colour) {
  const ScreenMetrics& m = video_.Metrics;
  uint16_t rowStart = Wrap16(uint32_t{Word(y)} * m.BytesPerLine + (Word(x) >> 2) + m.PageOffset);
  const unsigned shift = Word(x) & 3;
  const auto glyph = static_cast<uint8_t>(c - firstCode_);
  const uint16_t glyphStart = Wrap16(glyphTable_.offset + uint32_t{cellHeight_} * glyph);

  for (unsigned row = 0; row < cellHeight_; ++row) {
    uint8_t bits = machine_.Peek(glyphTable_.segment, Wrap16(glyphStart + row));
    if (bits != 0) {
      if (reverseRows_) bits = BitReverseTable[bits];
      // Bit k of `pixels` is the pixel k columns right of the row's first
      // byte; each nibble is one byte's map mask.
      const auto pixels = static_cast<uint16_t>(bits << shift);
      for (unsigned group = 0; group < 3; ++group) {
        const auto mask = static_cast<uint8_t>((pixels >> (4 * group)) & 0x0F);
        if (mask == 0) continue;
        machine_.OutW(vga::port::kSequencerIndex, vga::IndexValue(vga::seq::kMapMask, mask));
        machine_.Poke(vga::kWindowSegment, Wrap16(rowStart + group), colour);
      }
    }
    rowStart = Wrap16(uint32_t{rowStart} + m.BytesPerLine);
  }
  return cellWidth_;
}

void TextRender::DrawText(int16_t x, int16_t y, uint8_t colour, std::string_view text) {
  for (const char ch : text) x = Advance(x, DrawGlyph(static_cast<uint8_t>(ch), x, y, colour));
}

void TextRender::DrawShadowedText(int16_t x, int16_t y, uint8_t colour, uint8_t shadow,
                                  std::string_view text) {
  DrawText(Advance(x, 1), Advance(y, 1), shadow, text);
  DrawText(x, y, colour, text);
}

void TextRender::DrawMarkedText(int16_t x, int16_t y, uint8_t colour, uint8_t shadow,
                                std::string_view text) {
  // Runs of characters between marks are drawn as views of the text itself.
  uint8_t current = colour;
  std::size_t runStart = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (static_cast<uint8_t>(text[i]) != kMarkOpen) {
      ++i;
      continue;
    }
    const std::string_view run = text.substr(runStart, i - runStart);
    DrawShadowedText(x, y, current, shadow, run);
    x = Advance(x, TextWidth(run));
    const std::size_t markStart = i + 1;
    std::size_t markEnd = markStart;
    while (markEnd < text.size() && static_cast<uint8_t>(text[markEnd]) != kMarkClose) ++markEnd;
    current = MarkColour(text.substr(markStart, markEnd - markStart)).value_or(colour);
    // Past the 175; without one the text has ended.
    i = runStart = std::min(markEnd + 1, text.size());
  }
  DrawShadowedText(x, y, current, shadow, text.substr(runStart));
}

void TextRender::DrawLabelPanel(int16_t x, int16_t y, uint8_t light, uint8_t dark, uint8_t face,
                                uint8_t textColour, uint8_t shadow, std::string_view label,
                                bool pressed) {
  const uint16_t width = TextWidth(label);
  const uint8_t height = LineHeight();
  const int16_t x2 = Advance(x, static_cast<uint16_t>(width + 2));
  const int16_t y2 = Advance(y, static_cast<uint16_t>(height + 1));
  if (pressed) {
    draw_.DrawPanel(x, y, x2, y2, dark, face, light);
    DrawMarkedText(Advance(x, 2), Advance(y, 2), textColour, shadow, label);
  } else {
    draw_.DrawPanel(x, y, x2, y2, light, face, dark);
    DrawMarkedText(Advance(x, 1), Advance(y, 1), textColour, shadow, label);
  }
}

}  // namespace vexil
