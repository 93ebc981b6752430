#pragma once
// The text console: 80x25 colour text in the adapter's text memory, the way
// the run-time library's CRT unit drives it: colours, cursor, writing with
// scrolling at the bottom line, clear screen, delays and key reading.
#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

class Machine;

class Console {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;

  explicit Console(Machine& machine) : machine_(machine) {}

  // The console's start-up: light grey on black, cursor where the BIOS has it.
  void Init();

  void ClrScr();
  void TextColor(uint8_t colour);       // 0..15 (+128 blinks)
  void TextBackground(uint8_t colour);  // 0..15; 8..15 blink where blink is on
  uint8_t TextAttr() const { return attr_; }
  // Column and row counted from 1.
  void GotoXY(int column, int row);
  int WhereX() const;
  int WhereY() const;

  // Code page 437 text. Carriage return, line feed, backspace and bell act as
  // on DOS; every other byte is a glyph.
  void Write(std::string_view text);
  void WriteLn(std::string_view text = {});
  void WriteChar(uint8_t c);
  // DOS character output: like Write, but keeps the attribute already on
  // the screen, as the BIOS teletype does.
  void DosWrite(std::string_view text);

  void Delay(uint32_t delayMs);
  bool KeyPressed();
  // Waits for a key. A key without a character code gives 0, and the next
  // call gives its scan code.
  uint8_t ReadKey();

  // The screen as the adapter's text memory holds it, as UTF-8 lines with
  // trailing blanks and empty bottom lines dropped.
  std::string ScreenText() const;
  // The character (low byte) and attribute (high byte) at column, row from 1.
  uint16_t CellAt(int column, int row) const;

 private:
  void PutGlyph(uint8_t c, bool keepAttribute);
  void LineFeed();
  void ScrollUp();
  void SyncCursor();
  void LoadCursor();
  void Emit(uint8_t c, bool keepAttribute);

  Machine& machine_;
  uint8_t attr_ = 0x07;
  int column_ = 0, row_ = 0;
  int pendingScanCode_ = -1;
};

// Code page 437 to UTF-8, one character.
std::string Cp437ToUtf8(uint8_t c);
std::string Cp437ToUtf8(std::string_view text);
// UTF-8 to code page 437 (characters without a CP437 glyph become '?').
std::string Utf8ToCp437(std::string_view text);

}  // namespace pc
