// The recorder's script of timed input.
#include "pc/host/headless/script.hpp"

#include <gtest/gtest.h>

namespace {

using Kind = pc::ScriptEvent::Kind;

// Ten event lines yield twelve events, because "type ab" makes one key event per character and
// "click" makes a press and a release. The 2.5 s line stands before the 1 s line in the text, so
// the indices below follow time, not the order of lines.
TEST(Script, ParsesEveryKindOfEventInTimeOrder) {
  std::optional<pc::ScriptError> error;
  auto events = pc::ParseScript(
      "# a tour\n"
      "2.5 key Esc   # comment after an event\n"
      "1 key 1\n"
      "\n"
      "3 type ab\n"
      "4 move 10 20\n"
      "5 click left\n"
      "6 mickeys -3 4\n"
      "7 press right\n"
      "7.25 release middle\n"
      "8 key F10\n"
      "9 key Up\n",
      error);
  ASSERT_FALSE(error);
  ASSERT_EQ(events.size(), 12u);
  EXPECT_EQ(events[0].atNs, 1 * pc::kNsPerSecond);
  EXPECT_EQ(events[0].key.charCode, '1');
  EXPECT_EQ(events[0].key.scanCode, 0x02);
  EXPECT_EQ(events[1].atNs, 2'500'000'000);
  EXPECT_EQ(events[1].key.charCode, 27);
  EXPECT_EQ(events[2].key.charCode, 'a');
  EXPECT_EQ(events[3].key.charCode, 'b');
  EXPECT_GT(events[3].atNs, events[2].atNs);  // typed in turn
  EXPECT_EQ(events[4].kind, Kind::kMove);
  EXPECT_EQ(events[4].x, 10);
  EXPECT_EQ(events[5].kind, Kind::kPress);
  EXPECT_EQ(events[6].kind, Kind::kRelease);
  // A click is stored as two events, with the release 100 ms after the press.
  EXPECT_EQ(events[6].atNs - events[5].atNs, 100 * pc::kNsPerMs);
  EXPECT_EQ(events[7].kind, Kind::kMickeys);
  EXPECT_EQ(events[7].x, -3);
  EXPECT_EQ(events[9].button, pc::MouseButton::kMiddle);
  EXPECT_EQ(events[10].key.scanCode, 0x44);
  // Keys without a character give character 0, so only the scan code identifies F10.
  EXPECT_EQ(events[10].key.charCode, 0);
  EXPECT_EQ(events[11].key.scanCode, 72);
}

TEST(Script, ReportsTheLineOfABadEvent) {
  struct Case {
    const char* text;
    int line;
  };
  for (const Case& c : {Case{"1 key Esc\nx key a\n", 2}, Case{"1 key Nope\n", 1}, Case{"\n\n1 move 1\n", 3},
                        Case{"1 click up\n", 1}, Case{"1 jump\n", 1}, Case{"1 type\n", 1}, Case{"-1 key a\n", 1}}) {
    std::optional<pc::ScriptError> error;
    auto events = pc::ParseScript(c.text, error);
    ASSERT_TRUE(error) << c.text;
    EXPECT_EQ(error->line, c.line) << c.text;
    EXPECT_TRUE(events.empty());
  }
}

TEST(Script, SecondsAreDecimal) {
  EXPECT_EQ(pc::ParseSeconds("44.4"), 44'400'000'000);
  EXPECT_EQ(pc::ParseSeconds("0.001"), 1'000'000);
  EXPECT_EQ(pc::ParseSeconds("600"), 600 * pc::kNsPerSecond);
  // Exponents, empty text and a lone point give no value at all, which keeps them apart from a
  // valid zero.
  EXPECT_FALSE(pc::ParseSeconds("1e3"));
  EXPECT_FALSE(pc::ParseSeconds(""));
  EXPECT_FALSE(pc::ParseSeconds("."));
}

}  // namespace
