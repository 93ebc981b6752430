/*
 * Turns text and cursor calls into character and attribute bytes in display memory. The writing
 * methods share one path: LoadCursor takes the position from the BIOS data area, Emit acts on
 * control bytes or passes glyphs to PutGlyph, and SyncCursor publishes the result. column_ and
 * row_ are zero-based working copies, so a new writing method must load before it emits and sync
 * afterwards. ReadKey and KeyPressed share pendingScanCode_, while CellAt and ScreenText read back
 * through the adapter's planes.
 */
#include "pc/console/console.hpp"

#include <vector>

#include "pc/machine.hpp"

namespace pc {

namespace {
constexpr uint16_t kTextSegment = 0xB800;
constexpr uint16_t kCrtcIndex = 0x3D4;
constexpr uint8_t kCrtcCursorHigh = 0x0E;
constexpr uint8_t kCrtcCursorLow = 0x0F;
constexpr uint16_t kBdaCursorPosition = 0x50;  // column, row of page 0

// Takes zero-based positions; a cell is a character byte followed by its attribute. Column 79 of
// row 24 gives (24 * 80 + 79) * 2 = 3998.
uint16_t CellOffset(int column, int row) { return static_cast<uint16_t>((row * Console::kColumns + column) * 2); }
}  // namespace

void Console::Init() {
  LoadCursor();
  attr_ = 0x07;
  pendingScanCode_ = -1;
}

// Reads the BIOS position, not column_, so a cursor moved outside this class is seen. The
// remainder keeps the result in 1..80.
int Console::WhereX() const { return machine_.bios().DataArea()[kBdaCursorPosition] % kColumns + 1; }
int Console::WhereY() const { return machine_.bios().DataArea()[kBdaCursorPosition + 1] % kRows + 1; }

void Console::ClrScr() {
  machine_.Charge(cost::kServiceCallNs);
  // The blanks carry the current attribute, so the screen clears to the current background: 0x07
  // gives the cell 0x0720.
  const uint16_t blank = static_cast<uint16_t>(' ' | (attr_ << 8));
  for (int i = 0; i < kColumns * kRows; ++i) machine_.PokeW(kTextSegment, static_cast<uint16_t>(i * 2), blank);
  column_ = row_ = 0;
  SyncCursor();
}

void Console::TextColor(uint8_t colour) {
  // Keeps background bits 4-6 and replaces both the foreground and blink bit 7. With attr_ 0x17,
  // colour 0x8E gives 0x9E; a later colour below 128 stops the blinking.
  attr_ = static_cast<uint8_t>((attr_ & 0x70) | (colour & 0x8F));
}

void Console::TextBackground(uint8_t colour) {
  // All four background bits go in, so bit 7 is overwritten: 0x9E with background 1 becomes 0x1E
  // and loses its blink.
  attr_ = static_cast<uint8_t>((attr_ & 0x0F) | ((colour & 0x0F) << 4));
}

void Console::GotoXY(int column, int row) {
  if (column < 1 || column > kColumns || row < 1 || row > kRows) return;  // outside: ignored
  column_ = column - 1;
  row_ = row - 1;
  SyncCursor();
}

void Console::SyncCursor() {
  auto& bda = machine_.bios().DataArea();
  bda[kBdaCursorPosition] = static_cast<uint8_t>(column_);
  bda[kBdaCursorPosition + 1] = static_cast<uint8_t>(row_);
  const auto pos = static_cast<uint16_t>(row_ * kColumns + column_);
  // A word OUT puts the register index in the low byte and its value in the high byte. Position
  // 1999 (0x07CF) goes out as 0x070E, then 0xCF0F.
  machine_.OutW(kCrtcIndex, static_cast<uint16_t>(kCrtcCursorHigh | (pos & 0xFF00)));
  machine_.OutW(kCrtcIndex, static_cast<uint16_t>(kCrtcCursorLow | ((pos & 0xFF) << 8)));
}

void Console::ScrollUp() {
  // Rows must move from the top down: each is copied before the next pass overwrites it.
  for (int row = 1; row < kRows; ++row) {
    for (int col = 0; col < kColumns; ++col) {
      uint16_t cell = machine_.PeekW(kTextSegment, CellOffset(col, row));
      machine_.PokeW(kTextSegment, CellOffset(col, row - 1), cell);
    }
  }
  const uint16_t blank = static_cast<uint16_t>(' ' | (attr_ << 8));
  for (int col = 0; col < kColumns; ++col) machine_.PokeW(kTextSegment, CellOffset(col, kRows - 1), blank);
}

void Console::LineFeed() {
  // The column stays as it is; a return to the left edge needs a separate byte 13.
  if (row_ == kRows - 1) {
    ScrollUp();
  } else {
    ++row_;
  }
}

void Console::PutGlyph(uint8_t c, bool keepAttribute) {
  const uint16_t off = CellOffset(column_, row_);
  machine_.Poke(kTextSegment, off, c);
  if (!keepAttribute) machine_.Poke(kTextSegment, static_cast<uint16_t>(off + 1), attr_);
  // Wrapping happens as soon as the last column is filled, not at the next glyph. A glyph in the
  // bottom right cell therefore scrolls the screen at once.
  if (++column_ == kColumns) {
    column_ = 0;
    LineFeed();
  }
}

void Console::Emit(uint8_t c, bool keepAttribute) {
  switch (c) {
    case 7: break;  // bell
    case 8:
      // Moves back without erasing, and stops at the left edge instead of going up a row.
      if (column_ > 0) --column_;
      break;
    case 10: LineFeed(); break;
    case 13: column_ = 0; break;
    default: PutGlyph(c, keepAttribute); break;
  }
}

void Console::LoadCursor() {
  // Like the CRT unit, start from where the BIOS has the cursor: a mode set
  // in between puts it back to the top left.
  auto& bda = machine_.bios().DataArea();
  column_ = bda[kBdaCursorPosition] % kColumns;
  row_ = bda[kBdaCursorPosition + 1] % kRows;
}

void Console::Write(std::string_view text) {
  machine_.Charge(cost::kServiceCallNs);
  LoadCursor();
  for (char c : text) Emit(static_cast<uint8_t>(c), false);
  SyncCursor();
}

void Console::WriteLn(std::string_view text) {
  machine_.Charge(cost::kServiceCallNs);
  LoadCursor();
  for (char c : text) Emit(static_cast<uint8_t>(c), false);
  // Text of exactly 80 glyphs from column 0 has already wrapped, so this pair then leaves an empty
  // row below it.
  Emit(13, false);
  Emit(10, false);
  SyncCursor();
}

void Console::WriteChar(uint8_t c) {
  machine_.Charge(cost::kServiceCallNs);
  LoadCursor();
  Emit(c, false);
  SyncCursor();
}

void Console::DosWrite(std::string_view text) {
  LoadCursor();
  for (char c : text) {
    // Charged per character, where Write charges once for the whole string.
    machine_.Charge(cost::kServiceCallNs);
    Emit(static_cast<uint8_t>(c), true);
  }
  SyncCursor();
}

void Console::Delay(uint32_t delayMs) {
  machine_.Charge(cost::kServiceCallNs);
  machine_.Wait(static_cast<Nanoseconds>(delayMs) * kNsPerMs);
}

bool Console::KeyPressed() {
  machine_.Charge(cost::kKeyTestNs);
  // A scan code still owed by ReadKey counts as a key, even with the keyboard queue empty.
  return pendingScanCode_ >= 0 || !machine_.keyboard().Empty();
}

uint8_t Console::ReadKey() {
  machine_.Charge(cost::kServiceCallNs);
  // Second half of a key without a character code. The field is an int so that -1 can mean none
  // while all byte values remain usable.
  if (pendingScanCode_ >= 0) {
    auto scanCode = static_cast<uint8_t>(pendingScanCode_);
    pendingScanCode_ = -1;
    return scanCode;
  }
  while (machine_.keyboard().Empty()) machine_.WaitForInput();
  KeyStroke key = *machine_.keyboard().Pop();
  if (key.charCode == 0) {
    pendingScanCode_ = key.scanCode;
    return 0;
  }
  return key.charCode;
}

uint16_t Console::CellAt(int column, int row) const {
  const Vga& vga = machine_.vga();
  // The CRTC start address counts cells, hence the doubling below; the mask wraps the byte offset
  // at 64 KB.
  const uint16_t start = static_cast<uint16_t>((vga.Crtc(0x0C) << 8) | vga.Crtc(0x0D));
  // Text memory lies in planes 0 (characters) and 1 (attributes), a cell
  // every two bytes of the plane.
  const uint32_t off = (uint32_t{start} * 2 + CellOffset(column - 1, row - 1)) & 0xFFFF;
  return static_cast<uint16_t>(vga.Plane(0)[off] | (vga.Plane(1)[off] << 8));
}

std::string Console::ScreenText() const {
  if (!machine_.vga().TextModeActive()) return {};
  std::vector<std::string> lines;
  for (int row = 1; row <= kRows; ++row) {
    std::string line;
    for (int col = 1; col <= kColumns; ++col) line.push_back(static_cast<char>(CellAt(col, row) & 0xFF));
    // The explicit length 2 is needed to include the NUL, which would otherwise end the literal.
    // Cells holding 0 are trimmed like spaces.
    size_t end = line.find_last_not_of(std::string_view(" \0", 2));
    line.resize(end == std::string::npos ? 0 : end + 1);
    lines.push_back(Cp437ToUtf8(line));
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

}  // namespace pc
