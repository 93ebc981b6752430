#pragma once
// VideoMode: the fourteen unchained 256-colour modes made from BIOS mode 13h
// by reprogramming the sequencer, the miscellaneous output register and the
// CRTC from a constant table; the geometry of the current mode that every
// drawing routine reads; the return to text mode; and two pieces of display
// state set once at start, the top of the off-screen memory and the
// interface colours.
//
// Pixel (x, y) of the current mode lives at offset
//   PageOffset + y * BytesPerLine + x div 4
// of plane x mod 4 in the window at A000h.
#include <array>
#include <cstdint>

namespace pc {
class Machine;
}

namespace vexil {

// One CRTC register load: the register's index, then its value.
struct CrtcPair {
  uint8_t index = 0;
  uint8_t value = 0;
};

struct ModeRecord {
  static constexpr int kMaxPairs = 18;

  uint8_t misc = 0;   // miscellaneous output; 0 keeps what mode 13h set
  uint8_t count = 0;  // pairs in use, written in table order
  std::array<CrtcPair, kMaxPairs> pairs{};
  uint16_t widthPixels = 0;
  uint16_t heightLines = 0;
};

inline constexpr int kModeCount = 14;
// The mode the desktop runs in: 376 x 308.
inline constexpr int16_t kDesktopMode = 10;

// CRTC registers in the pairs: 00h horizontal total, 01h horizontal display
// end, 02h/03h start/end of horizontal blanking, 04h/05h start/end of
// horizontal retrace, 06h vertical total, 07h overflow, 09h maximum scan
// line, 0Fh cursor location low, 10h vertical retrace start, 11h vertical
// retrace end (bit 7 locks 00h-07h again), 12h vertical display end, 13h
// offset, 14h underline location, 15h/16h start/end of vertical blanking,
// 17h mode control. Modes 0, 2, 5, 7 and 12 have no 11h pair and leave
// 00h-07h writable.
// clang-format off
inline constexpr std::array<ModeRecord, kModeCount> ModeTable = {{
    // 0: 320 x 200
    {0x00, 2, {{{0x14, 0x00}, {0x17, 0xE3}}}, 320, 200},
    // 1: 320 x 240
    {0xE3, 10, {{{0x06, 0x0D}, {0x07, 0x3E}, {0x09, 0x41}, {0x10, 0xEA}, {0x11, 0xAC}, {0x12, 0xDF},
                 {0x14, 0x00}, {0x15, 0xE7}, {0x16, 0x06}, {0x17, 0xE3}}}, 320, 240},
    // 2: 360 x 200
    {0xE7, 8, {{{0x00, 0x6B}, {0x01, 0x59}, {0x02, 0x5A}, {0x03, 0x8E}, {0x04, 0x5E}, {0x05, 0x8A},
                {0x14, 0x00}, {0x17, 0xE3}}}, 360, 200},
    // 3: 360 x 240
    {0xE7, 17, {{{0x00, 0x6B}, {0x01, 0x59}, {0x02, 0x5A}, {0x03, 0x8E}, {0x04, 0x5E}, {0x05, 0x8A},
                 {0x06, 0x0D}, {0x07, 0x3E}, {0x09, 0x41}, {0x10, 0xEA}, {0x11, 0xAC}, {0x12, 0xDF},
                 {0x13, 0x2D}, {0x14, 0x00}, {0x15, 0xE7}, {0x16, 0x06}, {0x17, 0xE3}}}, 360, 240},
    // 4: 376 x 282
    {0xE7, 18, {{{0x00, 0x6E}, {0x01, 0x5D}, {0x02, 0x5E}, {0x03, 0x91}, {0x04, 0x62}, {0x05, 0x8F},
                 {0x06, 0x62}, {0x07, 0xF0}, {0x09, 0x61}, {0x0F, 0x31}, {0x10, 0x37}, {0x11, 0x89},
                 {0x12, 0x33}, {0x13, 0x2F}, {0x14, 0x00}, {0x15, 0x3C}, {0x16, 0x5C}, {0x17, 0xE3}}},
     376, 282},
    // 5: 320 x 400
    {0xE3, 3, {{{0x09, 0x40}, {0x14, 0x00}, {0x17, 0xE3}}}, 320, 400},
    // 6: 320 x 480
    {0xE3, 10, {{{0x06, 0x0D}, {0x07, 0x3E}, {0x09, 0x40}, {0x10, 0xEA}, {0x11, 0xAC}, {0x12, 0xDF},
                 {0x14, 0x00}, {0x15, 0xE7}, {0x16, 0x06}, {0x17, 0xE3}}}, 320, 480},
    // 7: 360 x 400
    {0xE7, 9, {{{0x00, 0x6B}, {0x01, 0x59}, {0x02, 0x5A}, {0x03, 0x8E}, {0x04, 0x5E}, {0x05, 0x8A},
                {0x09, 0x40}, {0x14, 0x00}, {0x17, 0xE3}}}, 360, 400},
    // 8: 360 x 480
    {0xE7, 17, {{{0x00, 0x6B}, {0x01, 0x59}, {0x02, 0x5A}, {0x03, 0x8E}, {0x04, 0x5E}, {0x05, 0x8A},
                 {0x06, 0x0D}, {0x07, 0x3E}, {0x09, 0x40}, {0x10, 0xEA}, {0x11, 0xAC}, {0x12, 0xDF},
                 {0x13, 0x2D}, {0x14, 0x00}, {0x15, 0xE7}, {0x16, 0x06}, {0x17, 0xE3}}}, 360, 480},
    // 9: 360 x 360
    {0xE7, 15, {{{0x00, 0x6B}, {0x01, 0x59}, {0x02, 0x5A}, {0x03, 0x8E}, {0x04, 0x5E}, {0x05, 0x8A},
                 {0x09, 0x40}, {0x10, 0x88}, {0x11, 0x85}, {0x12, 0x67}, {0x13, 0x2D}, {0x14, 0x00},
                 {0x15, 0x6D}, {0x16, 0xBA}, {0x17, 0xE3}}}, 360, 360},
    // 10: 376 x 308, the desktop
    {0xE7, 18, {{{0x00, 0x6E}, {0x01, 0x5D}, {0x02, 0x5E}, {0x03, 0x91}, {0x04, 0x62}, {0x05, 0x8F},
                 {0x06, 0x62}, {0x07, 0x0F}, {0x09, 0x40}, {0x0F, 0x31}, {0x10, 0x37}, {0x11, 0x89},
                 {0x12, 0x33}, {0x13, 0x2F}, {0x14, 0x00}, {0x15, 0x3C}, {0x16, 0x5C}, {0x17, 0xE3}}},
     376, 308},
    // 11: 376 x 564
    {0xE7, 18, {{{0x00, 0x6E}, {0x01, 0x5D}, {0x02, 0x5E}, {0x03, 0x91}, {0x04, 0x62}, {0x05, 0x8F},
                 {0x06, 0x62}, {0x07, 0xF0}, {0x09, 0x60}, {0x0F, 0x31}, {0x10, 0x37}, {0x11, 0x89},
                 {0x12, 0x33}, {0x13, 0x2F}, {0x14, 0x00}, {0x15, 0x3C}, {0x16, 0x5C}, {0x17, 0xE3}}},
     376, 564},
    // 12: 256 x 200
    {0xE3, 8, {{{0x00, 0x5F}, {0x01, 0x3F}, {0x02, 0x42}, {0x03, 0x9F}, {0x04, 0x4C}, {0x05, 0x00},
                {0x14, 0x00}, {0x17, 0xE3}}}, 256, 200},
    // 13: 256 x 240
    {0xE3, 16, {{{0x00, 0x5F}, {0x01, 0x3F}, {0x02, 0x42}, {0x03, 0x9F}, {0x04, 0x4C}, {0x05, 0x00},
                 {0x06, 0x0D}, {0x07, 0x3E}, {0x09, 0x41}, {0x10, 0xEA}, {0x11, 0xAC}, {0x12, 0xDF},
                 {0x14, 0x00}, {0x15, 0xE7}, {0x16, 0x06}, {0x17, 0xE3}}}, 256, 240},
}};
// clang-format on

// The geometry of the current planar mode. All zero after a refused mode.
struct ScreenMetrics {
  uint16_t Width = 0;         // pixels per visible line
  uint16_t Height = 0;        // visible lines
  uint16_t BytesPerLine = 0;  // from one line to the next, in each plane
  uint16_t PageOffset = 0;    // offset of the drawing page's top-left byte
};

class VideoMode {
 public:
  // What SetTweakedMode returns for a mode number outside 0..13.
  static constexpr int16_t kRefused = -1;

  // The values DisplayInit gives the module's state.
  static constexpr uint16_t kOffscreenTopAtStart = 0xFFFF;
  static constexpr uint8_t kUiText = 0x00;
  static constexpr uint8_t kUiShadow = 0xFD;
  static constexpr uint8_t kUiDark = 0x99;
  static constexpr uint8_t kUiFace = 0xCA;
  static constexpr uint8_t kUiLight = 0xFF;

  explicit VideoMode(pc::Machine& machine);
  VideoMode(const VideoMode&) = delete;
  VideoMode& operator=(const VideoMode&) = delete;

  // Start-up, before any other display operation and before the pointer
  // takes its off-screen area: OffscreenTop FFFFh and the interface colours.
  void DisplayInit();

  // Sets mode 0..13 on top of BIOS mode 13h with the given logical line
  // width in pixels (a width below the mode's own means the mode's own).
  // Clears all four planes. Returns BytesPerLine * Height kept to 16 bits
  // (one page per plane in bytes), or kRefused with the metrics zero and
  // the adapter untouched.
  int16_t SetTweakedMode(int16_t mode, int16_t logicalWidthPixels);
  // The line pitch of the current mode: CRTC offset = width div 8, and
  // BytesPerLine = (width div 8) * 2. Widths below Width count as Width;
  // the caller keeps it below 2048 so that width div 8 fits the register.
  void SetLogicalWidth(int16_t logicalWidthPixels);
  // BIOS mode 03h, 80 x 25 colour text. The metrics keep their values.
  void SetTextMode();

  // Module state, read by every drawing, text, picture and pointer routine.
  ScreenMetrics Metrics;
  // Off-screen areas lie from here to the top of the 64 KB window; a module
  // that needs one lowers this by the area's size and takes the new value as
  // the area's start. Mode changes leave it alone.
  uint16_t OffscreenTop = 0;
  // Palette indexes of the interface, set by DisplayInit.
  uint8_t UiText = 0;
  uint8_t UiShadow = 0;
  uint8_t UiDark = 0;
  uint8_t UiFace = 0;
  uint8_t UiLight = 0;

 private:
  pc::Machine& machine_;
};

}  // namespace vexil
