/*
 * Shows uncompressed pictures of one byte per pixel, stored row by row. ShowRawPicture takes over
 * the screen: it sets mode 13h, loads the palette file and pokes the pixels into video memory.
 * DrawRawPicture loads no palette and hands its pixels to Draw. Both share rawFile_ and
 * ReadPixels, and every file error goes to IoCheck.
 */
#include "resources/rawpic.hpp"

#include <array>

#include "display/vgaregs.hpp"
#include "pc/machine.hpp"
#include "resources/iocheck.hpp"

namespace vexil {

namespace {

constexpr size_t kMaxCounted = 255;  // a counted string's longest text
constexpr int kPaletteHeaderLines = 3;
constexpr uint8_t kJascDivisor = 4;  // 0..255 to the DAC's 0..63
constexpr uint8_t kPlainDivisor = 1;

// name + extension as one counted string: cut at 255 bytes.
std::string Joined(std::string_view name, std::string_view extension) {
  std::string s(name);
  s += extension;
  if (s.size() > kMaxCounted) s.resize(kMaxCounted);
  return s;
}

}  // namespace

RawPicture::RawPicture(pc::Machine& machine, Draw& draw, PaletteControl& palette)
    : machine_(machine),
      draw_(draw),
      palette_(palette),
      rawFile_(machine.dos()),
      paletteFile_(machine.dos()) {}

void RawPicture::ShowRawPicture(std::string_view name, uint16_t width, uint16_t height) {
  pc::Dos& dos = machine_.dos();
  rawName_ = Joined(name, ".raw");
  paletteName_ = Joined(name, ".pal");

  // Opened before the mode switch, so a missing picture is reported with the screen still
  // unchanged.
  IoCheck(dos, rawFile_.Open(rawName_));
  palette_.SetMode13h();
  palette_.BlackOutPaletteBios();

  if (ReadPaletteHeader() == kJascHeader) {
    ReadJascPalette();
  } else {
    ReadPlainPalette();
  }

  ReadPixels(width, height, [this](uint16_t i, uint16_t j, uint8_t colour) {
    PutPixelMode13(static_cast<int16_t>(i), static_cast<int16_t>(j), colour);
  });
  IoCheck(dos, rawFile_.Close());
}

void RawPicture::DrawRawPicture(std::string_view name, uint16_t width, uint16_t height, int16_t x,
                                int16_t y) {
  rawName_ = Joined(name, "");
  IoCheck(machine_.dos(), rawFile_.Open(rawName_));
  ReadPixels(width, height, [this, x, y](uint16_t i, uint16_t j, uint8_t colour) {
    // Since i and j start at 1, x = 10 puts the first column at 11.
    draw_.PutPixel(static_cast<int16_t>(x + i), static_cast<int16_t>(y + j), colour);
  });
  IoCheck(machine_.dos(), rawFile_.Close());
}

template <typename PutPixelAt>
void RawPicture::ReadPixels(uint16_t width, uint16_t height, PutPixelAt put) {
  // The counters are wider than the limits: a 16-bit one could never exceed 65535, and the loop
  // would not end.
  for (uint32_t j = 1; j <= height; ++j) {
    for (uint32_t i = 1; i <= width; ++i) {
      uint8_t colour = 0;
      IoCheck(machine_.dos(), rawFile_.ReadChar(colour));
      put(static_cast<uint16_t>(i), static_cast<uint16_t>(j), colour);
    }
  }
}

void RawPicture::PutPixelMode13(int16_t x, int16_t y, uint8_t colour) {
  const uint32_t offset =
      uint32_t{static_cast<uint16_t>(y)} * kMode13BytesPerLine + static_cast<uint16_t>(x);
  // The cast keeps the offset within the 64 KB segment: at 320 bytes a line, x = 256, y = 204
  // gives 65536 and wraps to 0.
  machine_.Poke(vga::kWindowSegment, static_cast<uint16_t>(offset), colour);
}

std::string RawPicture::ReadPaletteHeader() {
  pc::Dos& dos = machine_.dos();
  std::string line;
  IoCheck(dos, paletteFile_.Open(paletteName_));
  IoCheck(dos, paletteFile_.ReadLine(line, kMaxCounted));
  IoCheck(dos, paletteFile_.Close());
  return line;
}

void RawPicture::ReadJascPalette() { ReadPaletteFile(kJascDivisor); }

void RawPicture::ReadPlainPalette() { ReadPaletteFile(kPlainDivisor); }

void RawPicture::ReadPaletteFile(uint8_t divisor) {
  pc::Dos& dos = machine_.dos();
  IoCheck(dos, paletteFile_.Open(paletteName_));
  // The file is reopened from its start, so the line ReadPaletteHeader already read counts among
  // those skipped.
  for (int line = 0; line < kPaletteHeaderLines; ++line) IoCheck(dos, paletteFile_.SkipLine());
  for (uint16_t entry = 0; entry < kPaletteEntries; ++entry) {
    std::array<uint8_t, 3> rgb{};
    for (uint8_t& value : rgb) {
      int32_t number = 0;
      IoCheck(dos, paletteFile_.ReadNumber(number));
      // Cut to a byte before dividing: with divisor 4, 255 gives 63, but 256 gives 0.
      value = static_cast<uint8_t>(static_cast<uint8_t>(number) / divisor);
    }
    palette_.SetDacColour(entry, rgb[0], rgb[1], rgb[2]);
  }
  IoCheck(dos, paletteFile_.Close());
}

}  // namespace vexil
