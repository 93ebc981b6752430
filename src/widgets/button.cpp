/*
 * Keeps buttons as records in a linked list and turns a mouse press into the id of the button
 * under the pointer. AddButton fixes the rectangle and colours in the record; polling and
 * redrawing work from those stored values. A ROM font must therefore be loaded and the interface
 * colours set before buttons are added.
 */
#include "widgets/button.hpp"

#include <string>

#include "display/vidmode.hpp"
#include "input/mouse.hpp"
#include "pc/machine.hpp"
#include "text/textrend.hpp"

namespace vexil {

namespace {
// 16-bit coordinate arithmetic, wrapping as on the machine.
constexpr int16_t Offset(int16_t v, int by) { return static_cast<int16_t>(v + by); }
}  // namespace

Button::Button(pc::Machine& machine, VideoMode& video, TextRender& text, Mouse& mouse)
    : machine_(machine), video_(video), text_(text), mouse_(mouse) {}

void Button::ButtonsInit() { head_.reset(); }

void Button::AddButton(int16_t id, int16_t x, int16_t y, uint8_t flags, std::string_view label) {
  ButtonRecord record;
  record.id = id;
  record.x1 = x;
  record.y1 = y;
  record.light = video_.UiLight;
  record.face = video_.UiFace;
  record.dark = video_.UiDark;
  record.text = video_.UiText;
  record.shadow = video_.UiShadow;
  record.flags = flags;
  // Copied before an old record is replaced, so label may even view the old text.
  record.label = CopyCounted(machine_.dos(), label);
  const std::string text = CountedText(record.label);
  // Matches DrawLabelPanel's corners: "OK" at x = 10 in the 8x8 set is 16 pixels wide, so x2 = 28
  // and y2 = y + 10.
  record.x2 = Offset(x, text_.TextWidth(text) + 2);
  record.y2 = Offset(y, text_.LineHeight() + 1);

  std::unique_ptr<ButtonNode>* link = &head_;
  while (*link && (*link)->record.id != id) link = &(*link)->next;
  if (*link) {
    // A known id: the old label goes, the node keeps its place.
    (*link)->record = std::move(record);
  } else {
    *link = HeapNew<ButtonNode>(machine_.dos());
    (*link)->record = std::move(record);
  }
  // Drawn through the link because record has been moved from and no longer owns the label.
  DrawButton((*link)->record, true);
}

int16_t Button::PollButtons() {
  if (mouse_.MouseButtons == 0 || !head_ || mouse_.PointerHidden()) return 0;
  const auto pressed = static_cast<uint8_t>(mouse_.MouseButtons & 0xFF);

  const ButtonRecord* hit = nullptr;
  for (const ButtonNode* node = head_.get(); node && !hit; node = node->next.get()) {
    // Flags C3h accept a right press (C3h & 02h = 02h) but pass over a middle one (C3h & 04h = 0).
    if ((node->record.flags & pressed) != 0 && PointerOn(node->record)) hit = &node->record;
  }
  if (!hit) {
    machine_.console().Delay(kMissPauseMs);
    return 0;
  }

  // The early return ensures the pointer was visible, so each hide pairs with a show.
  mouse_.HidePointer();
  DrawButton(*hit, false);
  mouse_.ShowPointer();
  machine_.console().Delay(kPressedPauseMs);
  // Only the event routine changes what ends the press: a safe point a turn.
  while (!PressEnded(*hit)) machine_.Idle();
  mouse_.HidePointer();
  DrawButton(*hit, true);
  mouse_.ShowPointer();
  return hit->id;
}

// One satisfied end bit suffices. Release means every mouse button is up, not just the one that
// began the press.
bool Button::PressEnded(const ButtonRecord& record) const {
  if ((record.flags & EndOnRelease) && mouse_.MouseButtons == 0) return true;
  if ((record.flags & EndOnLeave) && !PointerOn(record)) return true;
  return (record.flags & EndAtOnce) != 0;
}

bool Button::PointerOn(const ButtonRecord& record) const {
  return mouse_.PointerIn(record.x1, record.y1, record.x2, record.y2);
}

// The panel is measured afresh, so it fits x2 and y2 only under the font AddButton used.
void Button::DrawButton(const ButtonRecord& record, bool raised) {
  text_.DrawLabelPanel(record.x1, record.y1, record.light, record.dark, record.face, record.text,
                       record.shadow, CountedText(record.label), !raised);
}

}  // namespace vexil
