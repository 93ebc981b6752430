#include "widgets/popup.hpp"

#include "display/draw.hpp"
#include "input/keyboard.hpp"
#include "input/mouse.hpp"
#include "pc/machine.hpp"
#include "text/textrend.hpp"

namespace vexil {

namespace {
// 16-bit coordinate arithmetic, wrapping as on the machine.
constexpr int16_t Offset(int16_t v, int by) { return static_cast<int16_t>(v + by); }

constexpr uint8_t UpperCase(uint8_t c) {
  return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c;
}
}  // namespace

PopupMenu::PopupMenu(pc::Machine& machine, Draw& draw, TextRender& text, Mouse& mouse,
                     Keyboard& keyboard)
    : machine_(machine), draw_(draw), text_(text), mouse_(mouse), keyboard_(keyboard) {}

void PopupMenu::MenuInit(uint8_t lightColour, uint8_t faceColour, uint8_t darkColour,
                         uint8_t highlightColour, uint8_t textColour, uint8_t shadowColour,
                         uint8_t buttonMask) {
  light = lightColour;
  face = faceColour;
  dark = darkColour;
  highlight = highlightColour;
  text = textColour;
  shadow = shadowColour;
  buttons = buttonMask;
  items.reset();
  count = 0;
  width = 0;
}

void PopupMenu::MenuAddItem(uint16_t itemValue, std::string_view itemText, uint8_t itemKey) {
  std::unique_ptr<MenuItem> item = HeapNew<MenuItem>(machine_.dos());
  item->value = itemValue;
  item->text = CopyCounted(machine_.dos(), itemText);
  item->key = itemKey;
  const uint16_t itemWidth = text_.TextWidth(CountedText(item->text));
  if (itemWidth > width) width = itemWidth;

  std::unique_ptr<MenuItem>* link = &items;
  while (*link) link = &(*link)->next;
  *link = std::move(item);
  count = static_cast<uint8_t>(count + 1);
}

void PopupMenu::MenuShow(int16_t x, int16_t y) {
  const int lineHeight = text_.LineHeight();
  x1 = x;
  y1 = y;
  x2 = Offset(x, width + 4);
  y2 = Offset(y, lineHeight * count + 4);
  draw_.DrawPanel(Offset(x1, 1), Offset(y1, 1), Offset(x2, -1), Offset(y2, -1), light, face, dark);
  for (int k = 1; k <= count; ++k) DrawItemText(static_cast<uint8_t>(k));

  // The first bar is one row shorter than those MoveHighlight paints.
  selected = 1;
  draw_.FillBox(Offset(x1, 2), Offset(y1, 2), Offset(x2, -2), Offset(y1, lineHeight + 1),
                highlight);
  DrawItemText(1);
}

uint16_t PopupMenu::MenuRun() {
  uint16_t result = 0;
  bool done = false;
  mouse_.ShowPointer();
  mouse_.MouseEventPending = 0;
  do {
    // Once an event has come, the step runs on every pass until a key
    // clears the flag again.
    if (mouse_.MouseEventPending != 0) {
      result = MenuMouseStep();
      if (result != 0) done = true;
    }
    // The key test is a BIOS call: the loop's safe point on every pass that
    // goes on.
    if (result == 0 && keyboard_.KeyPressed()) {
      mouse_.HidePointer();
      const uint8_t key = UpperCase(keyboard_.ReadKey());
      if (key == 0) {
        const uint8_t scan = keyboard_.ReadKey();
        if (scan == kScanUp || scan == kScanDown) {
          int next = scan == kScanUp ? selected - 1 : selected + 1;
          if (next < 1) next = count;
          if (next > count) next = 1;
          MoveHighlight(selected, static_cast<uint8_t>(next));
          selected = static_cast<uint8_t>(next);
        }
      } else if (key == kKeyEnter || key == kKeySpace) {
        result = MenuItemValue(selected);
        done = true;
      } else if (key == kKeyEscape) {
        result = 0;
        done = true;
      } else {
        // An accelerator only moves the highlight; the last match wins.
        uint8_t match = 0;
        const MenuItem* item = items.get();
        for (int k = 1; k <= count; ++k, item = item->next.get()) {
          if (item->key == key || UpperCase(item->key) == key) match = static_cast<uint8_t>(k);
        }
        if (match != 0) {
          MoveHighlight(selected, match);
          selected = match;
        }
      }
      mouse_.ShowPointer();
      mouse_.MouseEventPending = 0;
    }
  } while (!done);
  return result;
}

void PopupMenu::MenuClose() { items.reset(); }

void PopupMenu::MoveHighlight(uint8_t oldItem, uint8_t newItem) {
  FillItemBar(oldItem, face);
  DrawItemText(oldItem);
  FillItemBar(newItem, highlight);
  DrawItemText(newItem);
}

uint16_t PopupMenu::MenuMouseStep() {
  if (!mouse_.PointerIn(x1, y1, x2, y2)) return 0;
  // Row k covers the pointer rows y1 + LH (k - 1) .. y1 + LH k - 1, two rows
  // above item k's bar.
  const auto fromTop = static_cast<uint16_t>(mouse_.PointerY - static_cast<uint16_t>(y1));
  const unsigned row = fromTop / text_.LineHeight() + 1u;
  if (row >= 1 && row <= count && row != selected) {
    const bool wasHidden = mouse_.PointerHidden();
    if (!wasHidden) mouse_.HidePointer();
    MoveHighlight(selected, static_cast<uint8_t>(row));
    selected = static_cast<uint8_t>(row);
    if (!wasHidden) mouse_.ShowPointer();
  }
  // A click anywhere in the rectangle, the margins too, takes the highlight.
  if ((buttons & mouse_.MouseButtons) != 0) return MenuItemValue(selected);
  return 0;
}

const MenuItem& PopupMenu::Item(uint8_t n) const {
  // Callers keep n within 1..count; past the end stands an empty item worth
  // 0, so that a slip draws nothing and chooses nothing.
  static const MenuItem kNoItem;
  const MenuItem* item = items.get();
  for (uint8_t k = 1; k < n && item; ++k) item = item->next.get();
  return item ? *item : kNoItem;
}

std::string PopupMenu::MenuItemText(uint8_t n) const { return CountedText(Item(n).text); }

uint16_t PopupMenu::MenuItemValue(uint8_t n) const { return Item(n).value; }

uint8_t PopupMenu::MenuItemKey(uint8_t n) const { return Item(n).key; }

int16_t PopupMenu::ItemTop(uint8_t k) const { return Offset(y1, 2 + text_.LineHeight() * (k - 1)); }

void PopupMenu::DrawItemText(uint8_t k) {
  text_.DrawMarkedText(Offset(x1, 2), ItemTop(k), text, shadow,
                       text_.CentreText(width, MenuItemText(k)));
}

void PopupMenu::FillItemBar(uint8_t k, uint8_t colour) {
  const int16_t top = ItemTop(k);
  draw_.FillBox(Offset(x1, 2), top, Offset(x2, -2), Offset(top, text_.LineHeight()), colour);
}

}  // namespace vexil
