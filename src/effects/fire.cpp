#include "effects/fire.hpp"

#include <algorithm>

#include "display/vgaregs.hpp"
#include "display/vidmode.hpp"
#include "pc/machine.hpp"

namespace vexil {

namespace {
// The averaging's first row: rows 0 and 1 of next are never written.
constexpr int kFirstAveragedRow = 2;

constexpr std::size_t Cell(int row, int column) {
  return static_cast<std::size_t>(row) * FireEffect::kColumns + static_cast<std::size_t>(column);
}
}  // namespace

FireEffect::FireEffect(pc::Machine& machine, PaletteControl& palette, VideoMode& video)
    : machine_(machine), palette_(palette), video_(video) {}

void FireEffect::RunFireEffect() {
  std::fill(cur_.begin(), cur_.end(), uint8_t{0});
  std::fill(next_.begin(), next_.end(), uint8_t{0});
  palette_.SetMode13h();
  BuildFirePalette();
  LoadFirePalette();
  palette_.SetMaxScanLine(kFireMaxScanLine);
  // No retrace wait and no delay: the machine's own speed sets the pace.
  for (int frame = 1; frame <= kFrames; ++frame) {
    frame_ = frame;
    FireStep();
    CopyFireToScreen();
  }
  palette_.SetMaxScanLine(kMode13hMaxScanLine);
  video_.SetTextMode();
}

void FireEffect::BuildFirePalette() {
  for (int i = 0; i < static_cast<int>(kPaletteEntries); ++i) {
    uint8_t red = 60, green = 63, blue = 0;
    if (i <= 15) {
      red = static_cast<uint8_t>(4 * i);  // 0..60
      green = 0;
    } else if (i <= 78) {
      green = static_cast<uint8_t>(i - 15);  // 1..63
    } else {
      blue = static_cast<uint8_t>(i / 3 - 26);  // 0..59
    }
    firePalette_[3 * i] = red;
    firePalette_[3 * i + 1] = green;
    firePalette_[3 * i + 2] = blue;
  }
}

void FireEffect::LoadFirePalette() {
  machine_.Out(vga::port::kDacWriteIndex, 0);
  for (uint8_t value : firePalette_) machine_.Out(vga::port::kDacData, value);
}

void FireEffect::FireStep() {
  // Each cell takes the mean of itself and its two neighbours, the two
  // diagonal cells of the row below and the three cells two rows below:
  // eight bytes, at most 2,040, shifted right by 3. The cell straight below
  // is left out.
  for (int r = kFirstAveragedRow; r < kRows; ++r) {
    for (int c = 1; c < kColumns - 1; ++c) {
      const unsigned row = unsigned{cur_[Cell(r, c - 1)]} + cur_[Cell(r, c)] + cur_[Cell(r, c + 1)];
      const unsigned below = unsigned{cur_[Cell(r + 1, c - 1)]} + cur_[Cell(r + 1, c + 1)];
      const unsigned twoBelow =
          unsigned{cur_[Cell(r + 2, c - 1)]} + cur_[Cell(r + 2, c)] + cur_[Cell(r + 2, c + 1)];
      const unsigned sum = row + below + twoBelow;
      next_[Cell(r, c)] = static_cast<uint8_t>(sum >> 3);
    }
  }
  std::copy(next_.begin(), next_.end(), cur_.begin());
  SeedFire();
}

void FireEffect::SeedFire() {
  pc::Dos& dos = machine_.dos();
  for (int r = kFirstSeedRow; r < kRows; ++r) {
    for (int n = 0; n < kSeedsPerRow; ++n) {
      const auto heat = static_cast<uint8_t>(dos.Random(kSeedHeatRange) + kSeedHeatBase);
      const uint16_t x = dos.Random(static_cast<uint16_t>(kColumns));
      // One cell to the left of x; x = 0 wraps to the row above's last cell.
      cur_[Cell(r, 0) + x - 1] = heat;
    }
  }
}

void FireEffect::CopyFireToScreen() {
  // Mode 13h is chained: display offset 320 * row + column is pixel
  // (column, row), so field row r becomes screen row r.
  for (std::size_t i = 0; i < kShownBytes; ++i) {
    machine_.Poke(vga::kWindowSegment, static_cast<uint16_t>(i), next_[i]);
  }
}

}  // namespace vexil
