// The pop-up menu, mostly as the desktop's start menu at (0, 243): its
// look, the keys (arrows round the ends, Enter, Space, Esc, accelerators
// with the last match winning), the pointer rows and the clicks anywhere in
// the rectangle, and the items' life from MenuAddItem to MenuClose.
#include "widgets/popup.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "widgets/widget_rig.hpp"

namespace widgets_test {
namespace {

using pc::KeyStroke;

const KeyStroke kUp{pc::scan::kUp, 0};
const KeyStroke kDown{pc::scan::kDown, 0};
const KeyStroke kLeftArrow{pc::scan::kLeft, 0};
const KeyStroke kEnter = pc::KeyForCharacter(13);
const KeyStroke kEsc = pc::KeyForCharacter(27);
const KeyStroke kSpace = pc::KeyForCharacter(' ');
KeyStroke Char(char c) { return pc::KeyForCharacter(static_cast<uint8_t>(c)); }

class PopupTest : public WidgetRig {
 protected:
  // The start menu: 64 pixels wide ("Muzyczki"), so x2 = 68 and
  // y2 = 243 + 5 * 9 + 4 = 292.
  static constexpr int kX1 = 0, kY1 = 243, kX2 = 68, kY2 = 292;
  static constexpr int kLineHeight = 9;

  void Init() {
    menu.MenuInit(video.UiLight, video.UiFace, video.UiDark, video.UiShadow, video.UiText,
                  video.UiShadow, 3);
  }
  void ShowStartMenu() {
    Init();
    menu.MenuAddItem(1, "Dema", 'd');
    menu.MenuAddItem(2, "Intra", 'i');
    menu.MenuAddItem(3, "Muzyczki", 'm');
    menu.MenuAddItem(4, "Uzytki", 'u');
    menu.MenuAddItem(5, "Zakoncz", 'z');
    Show();
  }
  void Show() {
    mouse.HidePointer();
    menu.MenuShow(kX1, kY1);
  }
  void Type(const std::vector<KeyStroke>& keys) {
    for (const KeyStroke& k : keys) machine.keyboard().Push(k);
  }
  // MenuRun and the virtual time it took.
  std::pair<uint16_t, pc::Nanoseconds> TimedRun() {
    const pc::Nanoseconds start = Now();
    const uint16_t result = menu.MenuRun();
    return {result, Now() - start};
  }
  // Whether every pixel of columns 2..17 (the spaces left of "Dema") in
  // row y is c.
  bool PaddingRowIs(int y, uint8_t c) {
    for (int x = 2; x <= 17; ++x) {
      if (Pixel(x, y) != c) return false;
    }
    return true;
  }
  // Whether item k sits on the highlight bar: no face pixel between its
  // text's top and bottom rows, in the bar's columns 2..65.
  bool ItemHighlighted(int k) {
    const int top = kY1 + 2 + kLineHeight * (k - 1);
    for (int y = top; y < top + kLineHeight - 1; ++y) {
      for (int x = 2; x <= 65; ++x) {
        if (Pixel(x, y) == video.UiFace) return false;
      }
    }
    return true;
  }
  // The highlighted items, from the screen.
  std::vector<int> HighlightedItems() {
    std::vector<int> items;
    for (int k = 1; k <= 5; ++k) {
      if (ItemHighlighted(k)) items.push_back(k);
    }
    return items;
  }
  int FirstItemBarRows() {
    int rows = 0;
    while (PaddingRowIs(kY1 + 2 + rows, video.UiShadow)) ++rows;
    return rows;
  }

  vexil::PopupMenu menu{machine, draw, text, mouse, keyboard};
};

TEST_F(PopupTest, KeysMoveTheHighlightRoundAndChoose) {
  struct Case {
    const char* name;
    std::vector<KeyStroke> keys;
    uint16_t result;
    int selected;
  };
  const Case cases[] = {
      {"Esc", {kEsc}, 0, 1},
      {"Enter", {kEnter}, 1, 1},
      {"Space", {kSpace}, 1, 1},
      {"Up from the first wraps to the last", {kUp, kEnter}, 5, 5},
      {"Down from the last wraps to the first", {kDown, kDown, kDown, kDown, kDown, kEnter}, 1, 1},
      {"Down, Down, Up", {kDown, kDown, kUp, kSpace}, 2, 2},
      {"other two-part keys do nothing", {kLeftArrow, kEnter}, 1, 1},
      {"m moves to Muzyczki without choosing", {Char('m'), kEnter}, 3, 3},
      {"M does the same", {Char('M'), kEnter}, 3, 3},
      {"an accelerator, then Esc", {Char('z'), kEsc}, 0, 5},
      {"a letter no item has", {Char('q'), kDown, kEnter}, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShowStartMenu();
    Type(c.keys);
    EXPECT_EQ(menu.MenuRun(), c.result);
    EXPECT_EQ(menu.selected, c.selected);
    EXPECT_FALSE(mouse.PointerHidden());
    EXPECT_FALSE(keyboard.KeyPressed()) << "every key read";
    mouse.HidePointer();
    EXPECT_EQ(HighlightedItems(), std::vector<int>{c.selected});
    menu.MenuClose();
  }
}

TEST_F(PopupTest, AcceleratorGoesToTheLastItemWithTheKeyInEitherCase) {
  struct Case {
    char typed;
    uint16_t result;
  };
  const Case cases[] = {{'a', 3}, {'A', 3}, {'b', 2}, {'B', 2}, {'1', 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Init();
    menu.MenuAddItem(1, "Alfa", 'a');
    menu.MenuAddItem(2, "Beta", 'B');  // stored in capitals
    menu.MenuAddItem(3, "Ara", 'a');
    menu.MenuAddItem(4, "Cyfra", '1');
    Show();
    Type({Char(c.typed), kEnter});
    EXPECT_EQ(menu.MenuRun(), c.result);
    menu.MenuClose();
  }
}

TEST_F(PopupTest, OneItemMenuKeepsItsItemUnderEitherArrow) {
  for (const KeyStroke& arrow : {kUp, kDown}) {
    SCOPED_TRACE(int{arrow.scanCode});
    Init();
    menu.MenuAddItem(42, "  Jedyny", 'j');  // the padding columns stay free
    Show();
    ASSERT_EQ(FirstItemBarRows(), kLineHeight - 1) << "MenuShow's bar";
    Type({arrow});
    AtLater(50, [&](pc::Machine&) { EXPECT_EQ(FirstItemBarRows(), kLineHeight) << "repainted"; });
    KeyLater(100, kEnter);
    EXPECT_EQ(menu.MenuRun(), 42);
    EXPECT_EQ(menu.selected, 1);
    menu.MenuClose();
  }
}

TEST_F(PopupTest, ItemWorthZeroChosenByEnterLooksLikeEscAndByMouseGoesOn) {
  Init();
  menu.MenuAddItem(0, "Nic", 'n');
  menu.MenuAddItem(7, "Siedem", 's');
  Show();
  Type({kEnter});
  EXPECT_EQ(menu.MenuRun(), 0);

  Show();
  MoveLater(20, 20, kY1 + 4);  // on item 1, which stays highlighted
  HoldLater(20, kLeft, true);
  KeyLater(100, kDown);
  KeyLater(150, kEnter);
  const auto [result, took] = TimedRun();
  EXPECT_EQ(result, 7);
  EXPECT_GE(took, Ms(150));
}

TEST_F(PopupTest, StartMenuLooksAsDrawnAtItsPlace) {
  ShowStartMenu();
  EXPECT_EQ(menu.x2, kX2);
  EXPECT_EQ(menu.y2, kY2);

  // The outermost ring stays as it was.
  for (int x = kX1; x <= kX2; ++x) {
    EXPECT_EQ(Pixel(x, kY1), kDesktop) << x;
    EXPECT_EQ(Pixel(x, kY2), kDesktop) << x;
  }
  for (int y = kY1; y <= kY2; ++y) {
    EXPECT_EQ(Pixel(kX1, y), kDesktop) << y;
    EXPECT_EQ(Pixel(kX2, y), kDesktop) << y;
  }
  // The panel inside it: light top and left, dark bottom and right.
  EXPECT_EQ(Pixel(1, 244), video.UiLight);
  EXPECT_EQ(Pixel(67, 244), video.UiLight);
  EXPECT_EQ(Pixel(1, 291), video.UiLight);
  EXPECT_EQ(Pixel(30, 291), video.UiDark);
  EXPECT_EQ(Pixel(67, 270), video.UiDark);
  EXPECT_EQ(Pixel(66, 270), video.UiFace);

  // Item 1's bar: columns 2..65, rows 245..252, in the highlight colour
  // under its text; the other bars are face.
  for (int y = 245; y <= 252; ++y) {
    for (int x = 2; x <= 65; ++x) {
      const uint8_t c = Pixel(x, y);
      EXPECT_TRUE(c == video.UiShadow || c == video.UiText) << x << "," << y << ": " << int{c};
    }
  }
  EXPECT_TRUE(PaddingRowIs(253, video.UiFace));
  EXPECT_EQ(Pixel(66, 248), video.UiFace);

  // Each item's text where a lone drawing of it, centred with spaces, puts
  // its pixels: at (2, 245 + 9 (k - 1)).
  const std::array<std::string, 5> centred = {"  Dema  ", " Intra ", "Muzyczki", " Uzytki ",
                                              "Zakoncz"};
  constexpr int kRefX = 100, kRefY = 100;
  for (int k = 0; k < 5; ++k) {
    SCOPED_TRACE(centred[k]);
    text.DrawMarkedText(kRefX, kRefY, video.UiText, video.UiShadow, centred[k]);
    int textPixels = 0;
    for (int dy = 0; dy < kLineHeight; ++dy) {
      for (int dx = 0; dx < 66; ++dx) {
        const bool inText = Pixel(kRefX + dx, kRefY + dy) == video.UiText;
        textPixels += inText;
        EXPECT_EQ(Pixel(2 + dx, 245 + kLineHeight * k + dy) == video.UiText, inText)
            << dx << "," << dy;
      }
    }
    EXPECT_GT(textPixels, 0);
    draw.FillBox(kRefX, kRefY, kRefX + 80, kRefY + kLineHeight, kDesktop);
  }

  // MoveHighlight paints whole bars of LH rows, one more than MenuShow's.
  ASSERT_EQ(FirstItemBarRows(), kLineHeight - 1);
  menu.MoveHighlight(1, 2);
  EXPECT_TRUE(PaddingRowIs(250, video.UiFace)) << "item 1 back on the face";
  menu.MoveHighlight(2, 1);
  EXPECT_EQ(FirstItemBarRows(), kLineHeight);
}

TEST_F(PopupTest, WaitsWithTheFirstItemHighlightedUntilInput) {
  ShowStartMenu();
  bool looked = false;
  AtLater(400, [&](pc::Machine&) {
    looked = true;
    EXPECT_EQ(menu.selected, 1);
    EXPECT_EQ(HighlightedItems(), std::vector<int>{1});
    EXPECT_FALSE(mouse.PointerHidden());
  });
  KeyLater(500, kEsc);
  const auto [result, took] = TimedRun();
  EXPECT_TRUE(looked);
  EXPECT_EQ(result, 0);
  EXPECT_GE(took, Ms(500));
}

// One mouse step with the pointer at a place, no button down.
TEST_F(PopupTest, PointerRowsMapToItemsTwoRowsAboveTheirBars) {
  struct Case {
    int x, y;
    int selected;
    bool pointerHidden;
  };
  const Case cases[] = {
      {30, kY1, 1, false},      {30, kY1 + 8, 1, false},   {30, kY1 + 9, 2, false},
      {30, kY1 + 44, 5, false}, {30, kY1 + 45, 1, false},  // row 6: past the last item
      {30, kY2, 1, false},      {kX2, kY1 + 20, 3, false}, {kX2 + 1, kY1 + 20, 1, false},
      {30, kY1 - 1, 1, false},  {30, kY1 + 30, 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
    ShowStartMenu();
    MoveTo(c.x, c.y);
    if (!c.pointerHidden) mouse.ShowPointer();
    EXPECT_EQ(menu.MenuMouseStep(), 0);
    EXPECT_EQ(menu.selected, c.selected);
    EXPECT_EQ(mouse.PointerHidden(), c.pointerHidden);
    mouse.HidePointer();
    EXPECT_EQ(HighlightedItems(), std::vector<int>{c.selected}) << "the bar moved along";
    menu.MenuClose();
    MoveTo(300, 20);
  }
}

TEST_F(PopupTest, ClickAnywhereInTheRectangleChoosesTheHighlightedItem) {
  struct Case {
    const char* name;
    int x, y;
    uint16_t button;
    uint16_t result;  // 0: the menu stayed until Esc
  };
  const Case cases[] = {
      {"top-left corner, in the margin", kX1, kY1, kLeft, 1},
      {"bottom-right corner, below the items", kX2, kY2, kRight, 1},
      {"right margin beside item 4", kX2 - 1, kY1 + 30, kLeft, 4},
      {"on item 2", 30, kY1 + 12, kRight, 2},
      {"just right of the menu", kX2 + 1, kY1 + 30, kLeft, 0},
      {"just above the menu", 30, kY1 - 1, kLeft, 0},
      {"a button not in the mask", 30, kY1 + 30, kMiddle, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShowStartMenu();
    MoveLater(20, c.x, c.y);
    HoldLater(20, c.button, true);
    KeyLater(300, kEsc);
    const auto [result, took] = TimedRun();
    EXPECT_EQ(result, c.result);
    if (c.result != 0) {
      EXPECT_LT(took, Ms(40));
    } else {
      EXPECT_GE(took, Ms(300));
    }
    menu.MenuClose();
    machine.Wait(Ms(300));  // the rest of the script
    machine.keyboard().Clear();
    Hold(c.button, false);
    MoveTo(300, 20);
  }
}

TEST_F(PopupTest, ButtonHeldWhileEnteringChoosesTheItemUnderIt) {
  ShowStartMenu();
  HoldAt(200, kY1 + 22, kLeft);
  MoveLater(20, 150, kY1 + 22);  // held and moving, still outside
  MoveLater(60, 30, kY1 + 22);   // in, on item 3
  const auto [result, took] = TimedRun();
  EXPECT_EQ(result, 3);
  EXPECT_GE(took, Ms(60));
  EXPECT_LT(took, Ms(75));
}

TEST_F(PopupTest, EventsFromBeforeTheRunAreForgotten) {
  ShowStartMenu();
  HoldAt(30, kY1 + 22, kLeft);  // held on item 3 already: no event of the run's own
  KeyLater(100, kEsc);
  EXPECT_EQ(menu.MenuRun(), 0);
  EXPECT_EQ(menu.selected, 1);
}

TEST_F(PopupTest, HoverHighlightsAndAKeyThenRulesTillTheNextEvent) {
  ShowStartMenu();
  MoveLater(20, 30, kY1 + 40);  // over item 5, and it stays there
  AtLater(60, [&](pc::Machine&) { EXPECT_EQ(menu.selected, 5); });
  KeyLater(100, kUp);  // to item 4, with the pointer still over item 5
  KeyLater(150, kEnter);
  EXPECT_EQ(menu.MenuRun(), 4);
  mouse.HidePointer();
  EXPECT_EQ(HighlightedItems(), std::vector<int>{4});
}

TEST_F(PopupTest, ItemsHoldTheirOwnCountedCopiesUntilMenuClose) {
  Init();
  std::string source = "Muzyczki";
  menu.MenuAddItem(3, source, 'm');
  source = "Xx";
  menu.MenuAddItem(1, source, 'x');
  EXPECT_EQ(menu.count, 2);
  EXPECT_EQ(menu.width, 64) << "the widest, not the last";
  ASSERT_NE(menu.items, nullptr);
  EXPECT_EQ(vexil::CountedText(menu.items->text), "Muzyczki");
  EXPECT_EQ(menu.items->text[0], 8);
  EXPECT_EQ(menu.MenuItemText(2), "Xx");
  EXPECT_EQ(menu.MenuItemValue(2), 1);
  EXPECT_EQ(menu.MenuItemKey(2), 'x');

  Show();
  std::array<std::vector<uint8_t>, 4> before;
  for (int p = 0; p < 4; ++p) {
    const auto plane = std::as_const(machine.vga()).Plane(p);
    before[p].assign(plane.begin(), plane.end());
  }
  menu.MenuClose();
  EXPECT_EQ(menu.items, nullptr);
  EXPECT_EQ(menu.count, 2) << "count and width stay";
  EXPECT_EQ(menu.width, 64);
  for (int p = 0; p < 4; ++p) {
    const auto plane = std::as_const(machine.vga()).Plane(p);
    EXPECT_TRUE(std::equal(plane.begin(), plane.end(), before[p].begin())) << "plane " << p;
  }
  Init();
  EXPECT_EQ(menu.count, 0);
  EXPECT_EQ(menu.width, 0);
}

}  // namespace
}  // namespace widgets_test
