#pragma once
// TextRender: text on the tweaked planar screen in the character sets of the
// video BIOS ROM. Glyphs and strings with a transparent background, a
// drop-shadow variant, a variant with inline colour marks, measuring,
// padding a text with spaces to a width, and a labelled bevelled panel.
//
// A glyph row goes to the planes as at most three byte writes, one per group
// of four pixels, each under a map mask of exactly the glyph's pixels in that
// group; pixels the glyph leaves clear are never written. The ROM rows have
// the leftmost pixel in bit 7 while plane k holds the pixels at x mod 4 = k,
// so each row is turned round through BitReverseTable first.
//
// Texts are code page 437 bytes of at most 255 characters. Colour marks, in
// DrawMarkedText only: 174 ("«") opens a mark, the next 175 ("»") closes it;
// what lies between is a colour number for the text after it and is neither
// drawn nor measured. A 175 outside a mark is an ordinary character.
//
// Every drawing operation sets the sequencer's map mask and leaves it at the
// last mask written, so text is drawn with the pointer hidden.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/bios/bios.hpp"

namespace pc {
class Machine;
}

namespace vexil {

class VideoMode;
class Draw;

namespace detail {
constexpr uint8_t ReverseBits(uint8_t n) {
  uint8_t r = 0;
  for (int bit = 0; bit < 8; ++bit) {
    if (n & (1u << bit)) r = static_cast<uint8_t>(r | (0x80u >> bit));
  }
  return r;
}
constexpr std::array<uint8_t, 256> MakeBitReverseTable() {
  std::array<uint8_t, 256> table{};
  for (int n = 0; n < 256; ++n) table[n] = ReverseBits(static_cast<uint8_t>(n));
  return table;
}
}  // namespace detail

// Entry n is n with its eight bits in reverse order.
inline constexpr std::array<uint8_t, 256> BitReverseTable = detail::MakeBitReverseTable();
static_assert(BitReverseTable[0x01] == 0x80 && BitReverseTable[0x02] == 0x40 &&
              BitReverseTable[0x03] == 0xC0 && BitReverseTable[0xF0] == 0x0F);

class TextRender {
 public:
  // The colour-mark brackets of DrawMarkedText.
  static constexpr uint8_t kMarkOpen = 174;   // «
  static constexpr uint8_t kMarkClose = 175;  // »
  // Font types for SelectFont.
  static constexpr uint16_t kFont8x8 = 0;
  static constexpr uint16_t kFont8x14 = 1;

  TextRender(pc::Machine& machine, VideoMode& video, Draw& draw);
  TextRender(const TextRender&) = delete;
  TextRender& operator=(const TextRender&) = delete;

  // Start-up: font type 0. Fetches no character set.
  void TextInit();
  // Asks the video BIOS (int 10h, AX=1130h) for the 8x8 set (BH=3) and the
  // 8x14 set (BH=2) and makes the 8x8 set current. Runs before any text is
  // measured or drawn; may run again at any time.
  void LoadRomFont();
  // 1: the 8x14 set. 2: the loadable font; none is ever loaded, so it is
  // the 8x8 set. Anything else: the 8x8 set.
  void SelectFont(uint16_t type);
  // The value last given to SelectFont, kept to 8 bits (0 after TextInit
  // and LoadRomFont).
  uint8_t FontType() const { return type_; }

  // The cell height plus one: 9 with the 8x8 set, 15 with the 8x14 set.
  uint8_t LineHeight() const;
  // Pixels across the text; colour marks take no width, an unclosed mark
  // runs to the end of the text.
  uint16_t TextWidth(std::string_view text) const;
  // The text with as many spaces on both sides as fit in `width` pixels
  // without passing 255 characters; a text already too wide comes back as
  // it is.
  std::string CentreText(uint16_t width, std::string_view text) const;

  // One glyph with its top-left pixel at (x, y), set pixels only. Returns
  // the advance.
  uint8_t DrawGlyph(uint8_t c, int16_t x, int16_t y, uint8_t colour);
  // Every character drawn with its own glyph, marks included.
  void DrawText(int16_t x, int16_t y, uint8_t colour, std::string_view text);
  // The text in `shadow` one pixel right and down, then in `colour` on top.
  void DrawShadowedText(int16_t x, int16_t y, uint8_t colour, uint8_t shadow,
                        std::string_view text);
  // Like DrawShadowedText, with the colour marks obeyed: a mark that reads
  // as a number sets the text colour to its low 8 bits, any other mark
  // (an empty one too) restores `colour`. The shadow never changes.
  void DrawMarkedText(int16_t x, int16_t y, uint8_t colour, uint8_t shadow, std::string_view text);
  // A bevelled panel from (x, y) to (x + width + 2, y + LineHeight + 1),
  // corners included, with the marked label at (x + 1, y + 1). Pressed: light
  // and dark change places and the label sits at (x + 2, y + 2).
  void DrawLabelPanel(int16_t x, int16_t y, uint8_t light, uint8_t dark, uint8_t face,
                      uint8_t textColour, uint8_t shadow, std::string_view label, bool pressed);

 private:
  uint8_t GlyphWidth(uint8_t c) const;
  void SelectRomSet(pc::FarPointer table, uint8_t cellHeight);

  pc::Machine& machine_;
  VideoMode& video_;
  Draw& draw_;

  // The current font.
  uint8_t type_ = 0;
  uint8_t cellHeight_ = 0;  // rows per glyph
  uint8_t cellWidth_ = 0;   // advance of every glyph in pixels
  pc::FarPointer glyphTable_{};
  uint8_t firstCode_ = 0;     // code of the table's first glyph
  bool reverseRows_ = false;  // rows pass through BitReverseTable
  // The ROM sets as LoadRomFont found them.
  pc::FarPointer romFont8x8_{};
  pc::FarPointer romFont8x14_{};
};

}  // namespace vexil
