#include "display/vidmode.hpp"

#include "display/vgaregs.hpp"
#include "pc/machine.hpp"

namespace vexil {

namespace {
constexpr uint16_t kBiosDataSegment = 0x0040;
constexpr uint16_t kBiosTextColumns = 0x004A;  // word: text columns
constexpr uint8_t kBiosMode320x200x256 = 0x13;
constexpr uint8_t kBiosModeText80x25 = 0x03;
constexpr uint32_t kWindowBytes = 0x10000;

// Every record fits its array and names only registers the CRTC has.
constexpr bool TableIsWellFormed() {
  for (const ModeRecord& r : ModeTable) {
    if (r.count > ModeRecord::kMaxPairs) return false;
    for (int i = 0; i < r.count; ++i) {
      if (r.pairs[i].index > 0x18) return false;
    }
    for (int i = r.count; i < ModeRecord::kMaxPairs; ++i) {
      if (r.pairs[i].index != 0 || r.pairs[i].value != 0) return false;
    }
  }
  return true;
}
static_assert(TableIsWellFormed());
}  // namespace

VideoMode::VideoMode(pc::Machine& machine) : machine_(machine) {}

void VideoMode::DisplayInit() {
  OffscreenTop = kOffscreenTopAtStart;
  UiText = kUiText;
  UiShadow = kUiShadow;
  UiDark = kUiDark;
  UiFace = kUiFace;
  UiLight = kUiLight;
}

int16_t VideoMode::SetTweakedMode(int16_t mode, int16_t logicalWidthPixels) {
  using vga::IndexValue;
  namespace port = vga::port;
  Metrics = ScreenMetrics{};
  if (mode < 0 || mode >= kModeCount) return kRefused;
  const ModeRecord& record = ModeTable[static_cast<size_t>(mode)];

  machine_.bios().SetMode(kBiosMode320x200x256);
  // Unchain the planes with the sequencer held in reset, change the clock
  // meanwhile, and let it run again.
  machine_.OutW(port::kSequencerIndex,
                IndexValue(vga::seq::kMemoryMode, vga::seq::kMemoryUnchained));
  machine_.OutW(port::kSequencerIndex, IndexValue(vga::seq::kReset, vga::seq::kResetSynchronous));
  if (record.misc != 0) machine_.Out(port::kMiscOutputWrite, record.misc);
  machine_.OutW(port::kSequencerIndex, IndexValue(vga::seq::kReset, vga::seq::kResetRun));

  // Unlock CRTC 00h-07h; a record's own 11h pair locks them again.
  machine_.Out(port::kCrtcIndex, vga::crtc::kVerticalRetraceEnd);
  const uint8_t retraceEnd = machine_.In(port::kCrtcData);
  machine_.Out(port::kCrtcData, static_cast<uint8_t>(retraceEnd & ~vga::crtc::kProtectBit));
  for (int i = 0; i < record.count; ++i) {
    const CrtcPair& pair = record.pairs[static_cast<size_t>(i)];
    machine_.OutW(port::kCrtcIndex, IndexValue(pair.index, pair.value));
  }

  // One byte write reaches all four planes: the whole window clears them.
  machine_.OutW(port::kSequencerIndex, IndexValue(vga::seq::kMapMask, vga::seq::kAllPlanes));
  for (uint32_t offset = 0; offset < kWindowBytes; ++offset) {
    machine_.Poke(vga::kWindowSegment, static_cast<uint16_t>(offset), 0);
  }

  Metrics.Width = record.widthPixels;
  Metrics.Height = record.heightLines;
  SetLogicalWidth(logicalWidthPixels);
  machine_.PokeW(kBiosDataSegment, kBiosTextColumns, Metrics.BytesPerLine);
  const uint32_t pageBytes = uint32_t{Metrics.BytesPerLine} * Metrics.Height;
  return static_cast<int16_t>(static_cast<uint16_t>(pageBytes));
}

void VideoMode::SetLogicalWidth(int16_t logicalWidthPixels) {
  int width = logicalWidthPixels;
  if (width < static_cast<int>(Metrics.Width)) width = Metrics.Width;
  // The offset register counts words of each plane: 8 pixels.
  const int words = width / 8;
  machine_.OutW(vga::port::kCrtcIndex,
                vga::IndexValue(vga::crtc::kOffset, static_cast<uint8_t>(words & 0xFF)));
  Metrics.BytesPerLine = static_cast<uint16_t>(words * 2);
}

void VideoMode::SetTextMode() { machine_.bios().SetMode(kBiosModeText80x25); }

}  // namespace vexil
