/*
 * Programs the adapter's colour table, partly through the BIOS and partly through the ports, and
 * builds the fade on top of that. Each fade step scales the target palette into a work buffer,
 * waits for a retrace to begin and sends the buffer to the DAC. The buffer is kept between fades
 * and allocated on first use if start-up has not done so.
 */
#include "display/palette.hpp"

#include <algorithm>
#include <new>
#include <source_location>

#include "display/vgaregs.hpp"
#include "pc/machine.hpp"

namespace vexil {

namespace {
constexpr uint8_t kBiosMode320x200x256 = 0x13;
constexpr uint8_t kPelMaskAllBits = 0xFF;
constexpr uint8_t kKeptMaxScanLineBits = static_cast<uint8_t>(~vga::crtc::kMaxScanLineField);

// (v * k) div 64 as the high byte of the 16-bit product v * k * 4: exact for
// every byte v and k up to 64.
constexpr uint8_t ScaleBy64ths(uint8_t v, int k) {
  // The largest product, 255 * 64 * 4 = 65280, still fits 16 bits. Halfway through a fade, 63 at k
  // = 32 gives 8064, whose high byte is 31.
  const uint16_t product = static_cast<uint16_t>(v * k * 4);
  return static_cast<uint8_t>(product >> 8);
}
static_assert(ScaleBy64ths(63, 2) == 1 && ScaleBy64ths(63, 64) == 63);
static_assert(ScaleBy64ths(255, 64) == 255 && ScaleBy64ths(1, 63) == 0);
}  // namespace

PaletteControl::PaletteControl(pc::Machine& machine) : machine_(machine) {}

void PaletteControl::PaletteInit() {
  try {
    paletteBuffer_.assign(kPaletteBufferBytes, 0);
  } catch (const std::bad_alloc&) {
    machine_.dos().RuntimeError(pc::dos_error::kHeapOverflow, pc::ErrorPlace::Here());
  }
}

void PaletteControl::SetDacColour(uint16_t index, uint8_t red, uint8_t green, uint8_t blue) {
  machine_.bios().SetDacEntry(index, red, green, blue);
}

void PaletteControl::BlackOutPaletteBios() {
  for (uint16_t i = 0; i < kPaletteEntries; ++i) SetDacColour(i, 0, 0, 0);
}

void PaletteControl::BlackOutPalette() {
  machine_.Out(vga::port::kPelMask, kPelMaskAllBits);
  for (int entry = 255; entry >= 1; --entry) {
    machine_.Out(vga::port::kDacWriteIndex, static_cast<uint8_t>(entry));
    for (int c = 0; c < 3; ++c) machine_.Out(vga::port::kDacData, 0);
  }
}

void PaletteControl::WriteDacBlock(uint8_t first, uint16_t count, std::span<const uint8_t> source) {
  const size_t entries = std::min<size_t>(count, source.size() / 3);
  uint8_t entry = first;
  // The byte-sized entry wraps by itself, so a separate n counts: first = 250 with count = 10
  // writes 250 to 255, then 0 to 3.
  for (size_t n = 0; n < entries; ++n, ++entry) {
    machine_.Out(vga::port::kDacWriteIndex, entry);
    for (size_t c = 0; c < 3; ++c) machine_.Out(vga::port::kDacData, source[3 * n + c]);
  }
}

void PaletteControl::FadeInPalette(const Palette& palette) {
  if (paletteBuffer_.size() < kPaletteBytes) PaletteInit();
  for (int k = kFadeFirstStep; k <= kFadeLastStep; ++k) {
    // Scaling is done before the wait so that the DAC writes start right as the retrace begins.
    // The last step, k = 64, reproduces the palette exactly.
    for (size_t i = 0; i < kPaletteBytes; ++i) paletteBuffer_[i] = ScaleBy64ths(palette[i], k);
    WaitRetrace();
    WriteDacBlock(0, kPaletteEntries,
                  std::span<const uint8_t>(paletteBuffer_).first(kPaletteBytes));
  }
}

void PaletteControl::WaitRetrace() {
  // Lets a retrace already under way finish; without this, several fade steps could run within one
  // frame.
  while ((machine_.In(vga::port::kInputStatus1) & vga::status::kVerticalRetrace) != 0) {
  }
  while ((machine_.In(vga::port::kInputStatus1) & vga::status::kVerticalRetrace) == 0) {
  }
}

void PaletteControl::SetMaxScanLine(uint16_t n) {
  machine_.Out(vga::port::kCrtcIndex, vga::crtc::kMaxScanLine);
  // Bits 5-7 serve other CRTC functions, so the register is read first: 0x41 with n = 3 becomes
  // 0x43.
  const uint8_t current = machine_.In(vga::port::kCrtcData);
  const uint8_t field = static_cast<uint8_t>(n & vga::crtc::kMaxScanLineField);
  machine_.Out(vga::port::kCrtcData,
               static_cast<uint8_t>((current & kKeptMaxScanLineBits) | field));
}

void PaletteControl::SetMode13h() { machine_.bios().SetMode(kBiosMode320x200x256); }

}  // namespace vexil
