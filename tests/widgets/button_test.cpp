// The push buttons on the desktop: which press PollButtons takes and when it
// lets go (the end bits, in their order), its pauses, the list order that
// decides between overlapping buttons, AddButton replacing a known id in
// place, and the two looks of a button, read from the planes.
#include "widgets/button.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "widgets/widget_rig.hpp"

namespace widgets_test {
namespace {

using vexil::Button;

class ButtonTest : public WidgetRig {
 protected:
  ButtonTest() { buttons.ButtonsInit(); }

  // As the shell registers a button: with the pointer hidden.
  void Add(int16_t id, int16_t x, int16_t y, uint8_t flags, const std::string& label) {
    mouse.HidePointer();
    buttons.AddButton(id, x, y, flags, label);
    mouse.ShowPointer();
  }
  // PollButtons and the virtual time it took.
  std::pair<int16_t, pc::Nanoseconds> TimedPoll() {
    const pc::Nanoseconds start = Now();
    const int16_t id = buttons.PollButtons();
    return {id, Now() - start};
  }

  // What a button at (x1, y1) should show, built from the drawing rules: the
  // panel's edges and face, and over them the label as DrawMarkedText draws
  // it on its own, one pixel further right and down when pressed.
  std::map<std::pair<int, int>, uint8_t> ExpectedLook(int x1, int y1, const std::string& label,
                                                      bool pressed) {
    const int x2 = x1 + text.TextWidth(label) + 2;
    const int y2 = y1 + text.LineHeight() + 1;
    const uint8_t topLeft = pressed ? video.UiDark : video.UiLight;
    const uint8_t bottomRight = pressed ? video.UiLight : video.UiDark;
    std::map<std::pair<int, int>, uint8_t> look;
    for (int y = y1; y <= y2; ++y) {
      for (int x = x1; x <= x2; ++x) {
        uint8_t c = video.UiFace;
        if (y == y2 || x == x2) c = bottomRight;
        if (y == y1 || x == x1) c = topLeft;  // with the corners (x2, y1) and (x1, y2)
        look[{x, y}] = c;
      }
    }
    // The label alone, drawn on the desktop colour in a free corner.
    constexpr int kRefX = 8, kRefY = 200;
    const int shift = pressed ? 2 : 1;
    mouse.HidePointer();
    text.DrawMarkedText(kRefX, kRefY, video.UiText, video.UiShadow, label);
    mouse.ShowPointer();
    for (int dy = 0; dy <= y2 - y1; ++dy) {
      for (int dx = 0; dx <= x2 - x1; ++dx) {
        const uint8_t c = Pixel(kRefX + dx, kRefY + dy);
        if (c != kDesktop) look[{x1 + shift + dx, y1 + shift + dy}] = c;
      }
    }
    return look;
  }

  Button buttons{machine, video, text, mouse};
};

TEST_F(ButtonTest, NothingToPressReturnsZeroAtOnceOrAfterItsPause) {
  struct Case {
    const char* name;
    bool registered;
    uint16_t held;  // mouse button down, 0 for none
    bool onButton;
    bool pointerHidden;
    pc::Nanoseconds pause;
  };
  const Case cases[] = {
      {"no mouse button down", true, 0, true, false, 0},
      {"pointer hidden", true, kLeft, true, true, 0},
      {"no button registered", false, kLeft, true, false, 0},
      {"held outside every button", true, kLeft, false, false, Ms(Button::kMissPauseMs)},
      {"held with a button the flags lack", true, kMiddle, true, false, Ms(Button::kMissPauseMs)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    buttons.ButtonsInit();
    if (c.registered) Add(1, 1, 292, Button::ShellFlags, "Jadlospis");
    if (c.held != 0) {
      HoldAt(c.onButton ? 20 : 200, c.onButton ? 296 : 100, c.held);
    } else {
      MoveTo(20, 296);
    }
    if (c.pointerHidden) mouse.HidePointer();
    const auto [id, took] = TimedPoll();
    EXPECT_EQ(id, 0);
    EXPECT_GE(took, c.pause);
    EXPECT_LT(took, c.pause + Ms(1));
    mouse.ShowPointer();
    if (c.held != 0) Hold(c.held, false);
  }
}

// A press on "Dalej" at (100, 100) with the left button, and what the user
// does next while PollButtons waits.
TEST_F(ButtonTest, PressEndsByTheFirstEndBitThatHolds) {
  enum class Act { kRelease, kLeave };
  struct Step {
    int64_t atMs;
    Act act;
  };
  struct Case {
    const char* name;
    uint8_t flags;
    std::vector<Step> steps;
    int64_t endsAtMs;
  };
  const Case cases[] = {
      {"release on the button", Button::ShellFlags, {{50, Act::kRelease}}, 50},
      {"drag off ends it like a release", Button::ShellFlags, {{50, Act::kLeave}}, 50},
      {"release only: leaving goes on", 0x81, {{50, Act::kLeave}, {150, Act::kRelease}}, 150},
      {"leave only: releasing goes on", 0x41, {{50, Act::kRelease}, {150, Act::kLeave}}, 150},
      {"at once", 0x21, {{50, Act::kRelease}}, Button::kPressedPauseMs},
      {"at once beside the others", 0xE1, {{50, Act::kRelease}}, Button::kPressedPauseMs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Add(7, 100, 100, c.flags, "Dalej");
    HoldAt(110, 105, kLeft);
    for (const Step& s : c.steps) {
      if (s.act == Act::kRelease) HoldLater(s.atMs, kLeft, false);
      if (s.act == Act::kLeave) MoveLater(s.atMs, 200, 105);
    }
    // So that a press that misses its end shows as a late one, not a hang.
    MoveLater(1000, 200, 105);
    HoldLater(1000, kLeft, false);
    const auto [id, took] = TimedPoll();
    EXPECT_EQ(id, 7);
    EXPECT_GE(took, Ms(c.endsAtMs));
    EXPECT_LT(took, Ms(c.endsAtMs + 15));
    EXPECT_EQ(Pixel(100, 100), video.UiLight) << "raised again";
    // Let the rest of the script run out and start the next case released.
    machine.Wait(Ms(1000));
    Hold(kLeft, false);
  }
}

TEST_F(ButtonTest, HeldOutsideThenMovedOntoAButtonPressesIt) {
  Add(1, 1, 292, Button::ShellFlags, "Jadlospis");
  HoldAt(200, 100, kLeft);
  EXPECT_EQ(buttons.PollButtons(), 0);
  MoveTo(30, 296);
  HoldLater(30, kLeft, false);
  EXPECT_EQ(buttons.PollButtons(), 1);
}

TEST_F(ButtonTest, FlagsDecideWhichMouseButtonsPress) {
  struct Case {
    uint8_t flags;
    uint16_t held;
    bool presses;
  };
  const Case cases[] = {
      {Button::ShellFlags, kLeft, true},
      {Button::ShellFlags, kRight, true},
      {Button::ShellFlags, kMiddle, false},
      {0x84, kMiddle, true},
      {0x82, kLeft, false},
      {0x87, kRight, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flags " << int{c.flags} << ", button " << c.held);
    Add(3, 255, 18, c.flags, "X");
    HoldAt(259, 22, c.held);
    // The driver reports a middle release only with a movement.
    HoldLater(30, c.held, false);
    MoveLater(30, 260, 22);
    EXPECT_EQ(buttons.PollButtons(), c.presses ? 3 : 0);
    Hold(c.held, false);
  }
}

TEST_F(ButtonTest, OverlappingButtonsGoToTheFirstRegisteredThatTakesTheMouseButton) {
  Add(1, 100, 100, 0x81, "AAAA");                // left only, 100..134
  Add(2, 120, 100, Button::ShellFlags, "BBBB");  // drawn over it, 120..154
  const std::pair<uint16_t, int16_t> cases[] = {{kLeft, 1}, {kRight, 2}};
  for (const auto& [held, expected] : cases) {
    SCOPED_TRACE(held);
    HoldAt(125, 105, held);
    HoldLater(30, held, false);
    EXPECT_EQ(buttons.PollButtons(), expected);
    Hold(held, false);
  }
}

TEST_F(ButtonTest, AddButtonWithAKnownIdReplacesItInPlace) {
  Add(1, 10, 10, Button::ShellFlags, "Stary");
  Add(2, 100, 100, Button::ShellFlags, "X");
  video.UiFace = 7;
  Add(1, 100, 100, 0x81, "Nowy napis");  // moved over button 2, relabelled, recoloured

  const vexil::ButtonNode* first = buttons.ButtonList();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->next, nullptr);
  EXPECT_EQ(first->next->next, nullptr) << "no third node";
  const vexil::ButtonRecord& r = first->record;
  EXPECT_EQ(r.id, 1) << "kept its place at the head";
  EXPECT_EQ(first->next->record.id, 2);
  EXPECT_EQ(r.x1, 100);
  EXPECT_EQ(r.y1, 100);
  EXPECT_EQ(r.x2, 100 + 80 + 2);
  EXPECT_EQ(r.y2, 100 + 9 + 1);
  EXPECT_EQ(r.face, 7);
  EXPECT_EQ(r.flags, 0x81);
  EXPECT_EQ(vexil::CountedText(r.label), "Nowy napis");
  EXPECT_EQ(r.label[0], 10) << "a counted copy";
  EXPECT_EQ(Pixel(136, 104), 7) << "drawn in the new face (behind the space)";
  EXPECT_EQ(Pixel(10, 10), video.UiLight) << "the old drawing stays";

  // It presses at its new place, ahead of button 2, and no longer at the old.
  HoldAt(102, 104, kLeft);
  HoldLater(30, kLeft, false);
  EXPECT_EQ(buttons.PollButtons(), 1);
  Hold(kLeft, false);
  HoldAt(12, 12, kLeft);
  EXPECT_EQ(buttons.PollButtons(), 0);
  Hold(kLeft, false);
}

TEST_F(ButtonTest, RectangleComesFromTheLabelWithoutItsMarksAndTheLineHeight) {
  static constexpr const char* kMarkedOk =
      "\xAE"
      "4"
      "\xAF"
      "OK";  // colour 4, then "OK"
  struct Case {
    uint16_t font;
    const char* label;
    int16_t x2, y2;
  };
  const Case cases[] = {
      {vexil::TextRender::kFont8x8, kMarkedOk, 40 + 16 + 2, 50 + 9 + 1},
      {vexil::TextRender::kFont8x14, "OK", 40 + 16 + 2, 50 + 15 + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    text.SelectFont(c.font);
    Add(9, 40, 50, Button::ShellFlags, c.label);
    const vexil::ButtonRecord& r = buttons.ButtonList()->record;
    EXPECT_EQ(r.x2, c.x2);
    EXPECT_EQ(r.y2, c.y2);
  }
}

TEST_F(ButtonTest, StartButtonLooksRaisedThenPressedThenRaisedAgain) {
  const std::string label = "Jadlospis";
  Add(1, 1, 292, Button::ShellFlags, label);
  const auto raised = ExpectedLook(1, 292, label, false);
  const auto pressed = ExpectedLook(1, 292, label, true);
  ASSERT_EQ(raised.rbegin()->first, std::make_pair(75, 302)) << "x2, y2";

  // Every pixel of the rectangle and a ring around it (the desktop colour)
  // but those the arrow may cover.
  auto mismatches = [&](const std::map<std::pair<int, int>, uint8_t>& look) {
    std::vector<std::string> bad;
    for (int y = 291; y <= 303; ++y) {
      for (int x = 0; x <= 76; ++x) {
        if (UnderPointer(x, y)) continue;
        const auto it = look.find({x, y});
        const uint8_t want = it == look.end() ? kDesktop : it->second;
        const uint8_t got = Pixel(x, y);
        if (got != want) {
          bad.push_back("(" + std::to_string(x) + "," + std::to_string(y) + ") " +
                        std::to_string(got) + " not " + std::to_string(want));
        }
      }
    }
    return bad;
  };
  EXPECT_EQ(mismatches(raised), std::vector<std::string>{});

  HoldAt(66, 296, kLeft);
  std::vector<std::string> whilePressed{"not looked at"};
  AtLater(40, [&](pc::Machine&) { whilePressed = mismatches(pressed); });
  HoldLater(50, kLeft, false);
  EXPECT_EQ(buttons.PollButtons(), 1);
  EXPECT_EQ(whilePressed, std::vector<std::string>{});
  EXPECT_EQ(mismatches(raised), std::vector<std::string>{});
}

}  // namespace
}  // namespace widgets_test
