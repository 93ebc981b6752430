/*
 * Builds the video ROM image at construction, then serves int 10h requests against the emulated
 * adapter. A mode set programs the VGA directly through ProgramVideoMode and then records the
 * mode's geometry in dataArea_, while a DAC entry travels through the machine's ports. Boot has to
 * run first, since the data area holds only zeros until then.
 */
#include "pc/bios/bios.hpp"

#include <algorithm>

#include "pc/bios/rom_fonts.hpp"
#include "pc/bios/video_modes.hpp"
#include "pc/machine.hpp"

namespace pc {

namespace {
// Where the character sets lie in the video ROM at C000h.
constexpr uint16_t kRomFont8x14Offset = 0x1000;
// The offsets leave room for 256 glyphs each: 14 rows take E00h bytes of the first 1000h, 8 rows
// take 800h, and 16 rows end exactly at 4000h.
constexpr uint16_t kRomFont8x8Offset = 0x2000;
constexpr uint16_t kRomFont8x16Offset = 0x3000;

// BIOS data area fields (offsets in segment 0040h).
constexpr uint8_t kBdaVideoMode = 0x49;
constexpr uint8_t kBdaColumns = 0x4A;
constexpr uint8_t kBdaPageSize = 0x4C;
constexpr uint8_t kBdaPageStart = 0x4E;
constexpr uint8_t kBdaCursorPositions = 0x50;
constexpr uint8_t kBdaCursorShape = 0x60;
constexpr uint8_t kBdaActivePage = 0x62;
constexpr uint8_t kBdaCrtcPort = 0x63;
constexpr uint8_t kBdaRowsMinusOne = 0x84;
constexpr uint8_t kBdaCharHeight = 0x85;

// Stores low byte first, as the PC reads words: 3D4h at 63h puts D4h at 63h and 03h at 64h. The
// field must start at FEh or below.
void PutWord(std::array<uint8_t, 256>& bda, uint8_t at, uint16_t v) {
  bda[at] = static_cast<uint8_t>(v & 0xFF);
  bda[at + 1] = static_cast<uint8_t>(v >> 8);
}
}  // namespace

Bios::Bios(Machine& machine) : machine_(machine) {
  rom_[0] = 0x55;  // option ROM signature and size in 512-byte blocks
  rom_[1] = 0xAA;
  rom_[2] = static_cast<uint8_t>(kRomSize / 512);
  std::copy(kRomFont8x14.begin(), kRomFont8x14.end(), rom_.begin() + kRomFont8x14Offset);
  std::copy(kRomFont8x8.begin(), kRomFont8x8.end(), rom_.begin() + kRomFont8x8Offset);
  std::copy(kRomFont8x16.begin(), kRomFont8x16.end(), rom_.begin() + kRomFont8x16Offset);
}

// Clearing comes first because it would wipe what SetMode records. The CRTC port is written only
// here.
void Bios::Boot() {
  dataArea_.fill(0);
  PutWord(dataArea_, kBdaCrtcPort, 0x3D4);
  SetMode(0x03);
}

void Bios::SetMode(uint8_t mode) {
  machine_.Charge(cost::kModeSetNs);
  ProgramVideoMode(machine_.vga(), mode);
  machine_.AdapterReprogrammed();
  dataArea_[kBdaVideoMode] = mode;
  const bool text = mode == 0x03;
  PutWord(dataArea_, kBdaColumns, text ? 80 : 40);
  // A text page of 80 x 25 cells at 2 bytes takes 4000 bytes, rounded up to 4096.
  PutWord(dataArea_, kBdaPageSize, text ? 0x1000 : 0x0000);
  PutWord(dataArea_, kBdaPageStart, 0);
  std::fill(dataArea_.begin() + kBdaCursorPositions, dataArea_.begin() + kBdaCursorPositions + 16, 0);
  PutWord(dataArea_, kBdaCursorShape, 0x0E0D);
  dataArea_[kBdaActivePage] = 0;
  dataArea_[kBdaRowsMinusOne] = text ? 24 : 24;
  PutWord(dataArea_, kBdaCharHeight, text ? 16 : 8);
}

// The index wraps at 256. One index write serves all three components, so red, green, blue must
// follow in that order.
void Bios::SetDacEntry(uint16_t index, uint8_t red, uint8_t green, uint8_t blue) {
  machine_.Charge(cost::kServiceCallNs);
  machine_.Out(0x3C8, static_cast<uint8_t>(index & 0xFF));
  machine_.Out(0x3C9, red);
  machine_.Out(0x3C9, green);
  machine_.Out(0x3C9, blue);
}

FarPointer Bios::FontInfo(uint8_t bh) {
  machine_.Charge(cost::kServiceCallNs);
  switch (bh) {
    case 2: return {kRomSegment, kRomFont8x14Offset};
    case 3: return {kRomSegment, kRomFont8x8Offset};
    // Upper half of the 8x8 set: 128 glyphs of 8 bytes put it at 2400h.
    case 4: return {kRomSegment, static_cast<uint16_t>(kRomFont8x8Offset + 128 * 8)};
    case 6: return {kRomSegment, kRomFont8x16Offset};
    default: return {0, 0};
  }
}

}  // namespace pc
