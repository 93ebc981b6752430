#pragma once
// RawPicture: pictures kept as plain files beside the program, never in the
// resource archive.
//
// A RAW file is a bare run of palette indexes, one byte a pixel, rows from
// the top, each from the left, with no header: the caller knows W and H. It
// is read as a text file one character at a time, so every byte is a pixel
// (10, 13 and 26 too), and past the end of the file every pixel is 26.
//
// A palette file is text: three header lines, then 256 colours of three
// decimal numbers (red, green, blue) separated by any bytes 0..32 but 26.
// A first line of exactly "JASC-PAL" means values 0..255, divided by 4 on
// the way to the DAC; any other first line means values 0..63, passed on as
// they are. Only the low byte of each number is used; numbers missing at the
// end of the file read as 0.
//
// Both operations put the picture's first pixel one column right of and one
// line below the place they are given; the stored pictures are made for it.
// Every failure ends the program through the I/O error report.
#include <cstdint>
#include <string>
#include <string_view>

#include "display/draw.hpp"
#include "display/palette.hpp"
#include "pc/dos/text_file.hpp"

namespace pc {
class Machine;
}

namespace vexil {

class RawPicture {
 public:
  static constexpr std::string_view kJascHeader = "JASC-PAL";
  // Mode 13h: one byte a pixel, 320 to a line, in the window at A000h.
  static constexpr uint16_t kMode13BytesPerLine = 320;

  RawPicture(pc::Machine& machine, Draw& draw, PaletteControl& palette);
  RawPicture(const RawPicture&) = delete;
  RawPicture& operator=(const RawPicture&) = delete;

  // Switches to mode 13h, blacks out all 256 colours, loads name + ".pal"
  // and draws name + ".raw" with pixel (i, j), counted from 1, at (i, j).
  // The name is used as given. A missing RAW file ends the program before
  // the mode changes; a missing palette file after it, with all colours
  // black.
  void ShowRawPicture(std::string_view name, uint16_t width, uint16_t height);
  // Draws the named file (no extension added) into the current planar mode
  // with pixel (i, j), counted from 1, at (x + i, y + j), in the colours
  // already set. The caller hides the pointer first.
  void DrawRawPicture(std::string_view name, uint16_t width, uint16_t height, int16_t x, int16_t y);
  // Byte y * 320 + x, modulo 65,536, of the window: nothing clips; bytes
  // from 64,000 on are memory below the visible screen.
  void PutPixelMode13(int16_t x, int16_t y, uint8_t colour);

  // The files of the last call, as named there.
  const std::string& RawName() const { return rawName_; }
  const std::string& PaletteName() const { return paletteName_; }

 private:
  // Load the palette file named in paletteName_ into the DAC.
  void ReadJascPalette();
  void ReadPlainPalette();
  void ReadPaletteFile(uint8_t divisor);
  // The file's first line, the palette's kind.
  std::string ReadPaletteHeader();
  // W x H characters of rawFile_, each handed to put(i, j, byte), i and j
  // counted from 1.
  template <typename PutPixelAt>
  void ReadPixels(uint16_t width, uint16_t height, PutPixelAt put);

  pc::Machine& machine_;
  Draw& draw_;
  PaletteControl& palette_;
  std::string rawName_;
  std::string paletteName_;
  pc::TextFile rawFile_;
  pc::TextFile paletteFile_;
};

}  // namespace vexil
