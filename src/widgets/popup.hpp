#pragma once
// PopupMenu: a vertical list of text items in a bevelled panel with a
// highlight bar; the user chooses one with the mouse or the keyboard. The
// start menu of the desktop is one.
//
// A menu is used in this order: MenuInit, MenuAddItem once per item,
// MenuShow (with the pointer hidden), MenuRun, then MenuClose and a repaint
// of x1..x2 by y1..y2 by the caller: the menu keeps no copy of what it
// covers.
//
// Layout, with LH the line height: the rectangle x1..x2 by y1..y2 is
// width + 5 by LH * count + 5 pixels, its outermost ring left undrawn, the
// panel inside it; item k's text sits at (x1 + 2, y1 + 2 + LH (k - 1)),
// centred in `width` by spaces, and its bar covers columns x1 + 2 to x2 - 3
// and LH rows from the text's top (MenuShow's first bar is one row shorter).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "widgets/heapcopy.hpp"

namespace pc {
class Machine;
}

namespace vexil {

class Draw;
class TextRender;
class Mouse;
class Keyboard;

struct MenuItem {
  MenuItem() = default;
  // Unlinks the rest of the list one item at a time.
  ~MenuItem() {
    while (next) next = std::move(next->next);
  }
  MenuItem(const MenuItem&) = delete;
  MenuItem& operator=(const MenuItem&) = delete;

  std::unique_ptr<MenuItem> next;  // none for the last
  uint16_t value = 0;              // what MenuRun returns for it; 0 means nothing chosen
  CountedCopy text;                // the item's own copy, length + 1 bytes
  uint8_t key = 0;                 // accelerator
};

// A PopupMenu object is a menu record (the shell's start menu is one) with
// the operations on it; the module keeps no state besides. The items are
// the menu's from MenuAddItem until MenuClose; a menu that goes away takes
// whatever items it still holds with it.
class PopupMenu {
 public:
  // Keys MenuRun knows; the arrows are the second codes of two-part keys.
  static constexpr uint8_t kKeyEnter = 13;
  static constexpr uint8_t kKeyEscape = 27;
  static constexpr uint8_t kKeySpace = 32;
  static constexpr uint8_t kScanUp = 72;
  static constexpr uint8_t kScanDown = 80;

  PopupMenu(pc::Machine& machine, Draw& draw, TextRender& text, Mouse& mouse, Keyboard& keyboard);
  PopupMenu(const PopupMenu&) = delete;
  PopupMenu& operator=(const PopupMenu&) = delete;

  // Stores the colours and the mouse buttons that choose (bits as in
  // MouseButtons); no items, count 0, width 0. Items still held from an
  // earlier use are released: MenuClose belongs before it all the same.
  void MenuInit(uint8_t lightColour, uint8_t faceColour, uint8_t darkColour,
                uint8_t highlightColour, uint8_t textColour, uint8_t shadowColour,
                uint8_t buttonMask);
  // Appends an item with its own copy of the text; width grows to the
  // text's width if that is larger.
  void MenuAddItem(uint16_t itemValue, std::string_view itemText, uint8_t itemKey);
  // Places the top-left corner at (x, y), with no adjustment to the screen's
  // edges, and draws the menu with item 1 highlighted. Draws without touching
  // the pointer: the caller hides it around the call.
  void MenuShow(int16_t x, int16_t y);
  // Shows the pointer and lets the user choose: the chosen item's value, or
  // 0 after Esc. Up and Down move the highlight round, an accelerator moves
  // it to the last item with that key, Enter or Space chooses the
  // highlighted item; the pointer over an item highlights it and a button of
  // the mask pressed anywhere in the rectangle chooses. The pointer is shown
  // on return.
  uint16_t MenuRun();
  // Releases every item and its text. count, width and the screen stay as
  // they are.
  void MenuClose();

  // Repaints item oldItem on the face colour and item newItem on the
  // highlight colour (the same item is fine). Leaves selected and the
  // pointer alone.
  void MoveHighlight(uint8_t oldItem, uint8_t newItem);
  // One mouse step of MenuRun: outside the rectangle nothing; inside, the
  // item under the pointer is highlighted, and a button of the mask down
  // chooses the highlighted one (its value is returned). 0 otherwise.
  uint16_t MenuMouseStep();

  // Item n, 1..count, n - 1 links from the head.
  std::string MenuItemText(uint8_t n) const;
  uint16_t MenuItemValue(uint8_t n) const;
  uint8_t MenuItemKey(uint8_t n) const;

  // The menu record.
  int16_t x1 = 0;  // the rectangle, both corners inclusive, set by MenuShow
  int16_t y1 = 0;
  int16_t x2 = 0;
  int16_t y2 = 0;
  uint8_t light = 0;      // light edge of the panel
  uint8_t face = 0;       // panel face, behind items that are not highlighted
  uint8_t dark = 0;       // shadow edge of the panel
  uint8_t highlight = 0;  // the highlight bar
  uint8_t text = 0;       // item text
  uint8_t shadow = 0;     // item text's drop shadow
  uint8_t count = 0;      // items
  uint16_t width = 0;     // the widest item text in pixels
  uint8_t selected = 0;   // the highlighted item, 1 = first
  uint8_t buttons = 0;    // mouse buttons that choose: bit 0 left, 1 right, 2 middle
  std::unique_ptr<MenuItem> items;

 private:
  const MenuItem& Item(uint8_t n) const;
  // Item k's text over whatever its bar holds now.
  void DrawItemText(uint8_t k);
  // Item k's bar, LH rows from the top of its text.
  void FillItemBar(uint8_t k, uint8_t colour);
  int16_t ItemTop(uint8_t k) const;

  pc::Machine& machine_;
  Draw& draw_;
  TextRender& text_;
  Mouse& mouse_;
  Keyboard& keyboard_;
};

}  // namespace vexil
