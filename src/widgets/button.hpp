#pragma once
// Button: the labelled push buttons of the desktop and its windows. A button
// is registered and drawn in one call, AddButton, under a number of the
// caller's choosing; PollButtons tells which one the user presses. The list
// only grows: a registered button stays and reacts at its place for the rest
// of the run, also after the window that showed it has closed.
//
// PollButtons never waits for a press to begin. Once the pointer presses a
// button it shows the button pressed, waits until the press ends (by the
// button's end bits) and returns the button's id, whether the press ended
// by a release or by leaving the button.
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

#include "widgets/heapcopy.hpp"

namespace pc {
class Machine;
}

namespace vexil {

class VideoMode;
class TextRender;
class Mouse;

struct ButtonRecord {
  int16_t id = 0;  // never 0: PollButtons returns 0 for no button
  // Both corners inclusive: x2 = x1 + TextWidth(label) + 2,
  // y2 = y1 + LineHeight + 1.
  int16_t x1 = 0;
  int16_t y1 = 0;
  int16_t x2 = 0;
  int16_t y2 = 0;
  uint8_t light = 0;  // light edge of the raised look
  uint8_t face = 0;
  uint8_t dark = 0;  // dark edge of the raised look
  uint8_t text = 0;
  uint8_t shadow = 0;  // the label's drop shadow
  uint8_t flags = 0;   // Button::ActivateLeft ... Button::EndOnRelease
  CountedCopy label;   // the button's own copy, length + 1 bytes
};

// One element of the button list, in the order of first registration.
struct ButtonNode {
  ButtonNode() = default;
  // Unlinks the rest of the list one node at a time.
  ~ButtonNode() {
    while (next) next = std::move(next->next);
  }
  ButtonNode(const ButtonNode&) = delete;
  ButtonNode& operator=(const ButtonNode&) = delete;

  ButtonRecord record;
  std::unique_ptr<ButtonNode> next;
};

class Button {
 public:
  // Flag bits of a button. The activation bits are compared with the low
  // byte of MouseButtons (bit 0 left, bit 1 right, bit 2 middle); a button
  // needs at least one end bit, or a press never ends. 08h and 10h are not
  // used.
  static constexpr uint8_t ActivateLeft = 0x01;
  static constexpr uint8_t ActivateRight = 0x02;
  static constexpr uint8_t ActivateMiddle = 0x04;
  static constexpr uint8_t EndAtOnce = 0x20;     // the press ends at once
  static constexpr uint8_t EndOnLeave = 0x40;    // ... when the pointer leaves the button
  static constexpr uint8_t EndOnRelease = 0x80;  // ... when no mouse button is down
  // What the shell gives all its buttons (C3h): left or right presses, a
  // release or leaving ends.
  static constexpr uint8_t ShellFlags = ActivateLeft | ActivateRight | EndOnLeave | EndOnRelease;

  // PollButtons' pauses: after drawing a button pressed, and after a press
  // that hit no button.
  static constexpr uint32_t kPressedPauseMs = 10;
  static constexpr uint32_t kMissPauseMs = 100;

  Button(pc::Machine& machine, VideoMode& video, TextRender& text, Mouse& mouse);
  Button(const Button&) = delete;
  Button& operator=(const Button&) = delete;

  // Start-up: the list becomes empty.
  void ButtonsInit();
  // Registers the button with its top-left corner at (x, y) in the interface
  // colours and draws it raised. A known id is overwritten in place: the
  // button moves, takes the new colours, flags and label and keeps its place
  // in the list; its old drawing stays for the caller to repaint. Draws
  // without touching the pointer, so the caller hides it around the call.
  void AddButton(int16_t id, int16_t x, int16_t y, uint8_t flags, std::string_view label);
  // 0 at once when no mouse button is down, the list is empty or the pointer
  // is hidden. Otherwise the first button in list order whose flags take a
  // mouse button that is down and that holds the pointer is pressed: shown
  // pressed, a 10 ms pause, a wait until the press ends, shown raised, and
  // its id returned. No such button: a 100 ms pause and 0.
  int16_t PollButtons();

  // The list from its head, for looking at; null when empty.
  const ButtonNode* ButtonList() const { return head_.get(); }

 private:
  void DrawButton(const ButtonRecord& record, bool raised);
  bool PointerOn(const ButtonRecord& record) const;
  bool PressEnded(const ButtonRecord& record) const;

  pc::Machine& machine_;
  VideoMode& video_;
  TextRender& text_;
  Mouse& mouse_;
  std::unique_ptr<ButtonNode> head_;
};

}  // namespace vexil
