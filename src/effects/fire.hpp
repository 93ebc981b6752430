#pragma once
// FireEffect: the full-screen fire of the fake crash. A field of heat values
// is averaged upwards from hot cells seeded at random along its bottom and
// shown in mode 13h through a palette from black through red and yellow to
// near white, each field row five scan lines tall. It ends in text mode.
//
// The field is 320 columns by 80 rows, one byte a cell, row after row: cell
// (row, column) is at 320 * row + column. `cur` is the field being built,
// `next` the one on the screen. The averaging reads two rows below cur's
// last; they are kept here and always hold 0.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "display/palette.hpp"

namespace pc {
class Machine;
}

namespace vexil {

class VideoMode;

class FireEffect {
 public:
  static constexpr int kColumns = 320;
  static constexpr int kRows = 80;
  static constexpr std::size_t kFieldCells = std::size_t{kColumns} * kRows;  // 25,600
  // Rows of next that go to the screen; the four below stay black.
  static constexpr int kShownRows = 76;
  static constexpr std::size_t kShownBytes = std::size_t{kColumns} * kShownRows;  // 24,320
  static constexpr int kFrames = 300;
  // Maximum-scan-line field while the fire burns: five scan lines a row, so
  // mode 13h shows the top 80 rows of display memory.
  static constexpr uint16_t kFireMaxScanLine = 4;
  // Mode 13h's own value, put back before the switch to text.
  static constexpr uint16_t kMode13hMaxScanLine = 1;
  // Seeds: sixteen on each of the three bottom rows, heat 200..254.
  static constexpr int kFirstSeedRow = 77;
  static constexpr int kSeedsPerRow = 16;
  static constexpr uint16_t kSeedHeatRange = 55;
  static constexpr uint8_t kSeedHeatBase = 200;

  using Field = std::span<uint8_t, kFieldCells>;
  using ConstField = std::span<const uint8_t, kFieldCells>;

  FireEffect(pc::Machine& machine, PaletteControl& palette, VideoMode& video);
  FireEffect(const FireEffect&) = delete;
  FireEffect& operator=(const FireEffect&) = delete;

  // The whole effect: both fields cleared, mode 13h, the fire palette, 300
  // frames as fast as the machine runs them, then mode 13h's scan lines
  // again and text mode 03h.
  void RunFireEffect();

  // The steps of a frame.
  // Fills FirePalette: black to red (0-15), red to yellow (16-78), yellow
  // to near white (79-255).
  void BuildFirePalette();
  // Averages cur into next (rows 2-79, columns 1-318), copies next into
  // cur and seeds cur.
  void FireStep();
  // 48 hot cells in cur, rows 77, 78 and 79; each draws its heat, then its
  // column x, and lands at 320 * row + x - 1: an x of 0 hits the last cell
  // of the row above.
  void SeedFire();
  // The first 76 rows of next to display memory from offset 0.
  void CopyFireToScreen();

  // Module state.
  Field Cur() { return Field(cur_.data(), kFieldCells); }
  Field Next() { return Field(next_.data(), kFieldCells); }
  ConstField Cur() const { return ConstField(cur_.data(), kFieldCells); }
  ConstField Next() const { return ConstField(next_.data(), kFieldCells); }
  const Palette& FirePalette() const { return firePalette_; }
  // The frame being run, 1 to 300; 0 before the first.
  int FrameCounter() const { return frame_; }

 private:
  // Loads FirePalette whole: DAC write index 0, then its 768 bytes in one
  // stream to the data port.
  void LoadFirePalette();

  pc::Machine& machine_;
  PaletteControl& palette_;
  VideoMode& video_;
  // cur with its two cold rows below.
  std::array<uint8_t, kFieldCells + 2 * kColumns> cur_{};
  std::array<uint8_t, kFieldCells> next_{};
  Palette firePalette_{};
  int frame_ = 0;
};

}  // namespace vexil
