// The text console: colours, cursor, writing, scrolling and keys.
#include "pc/console/console.hpp"

#include <gtest/gtest.h>

#include "support/test_machine.hpp"

namespace {

using testing_support::TestMachine;

// A cell holds the attribute in its high byte and the character in its low byte. The attribute is
// background * 16 + foreground, so 13 on 1 gives 0x1D and 14 on 1 gives 0x1E.
TEST(Console, ColoursMakeTheAttributeOfWhatIsWritten) {
  TestMachine tm;
  auto& con = tm.machine().console();
  con.ClrScr();
  con.TextColor(13);
  con.TextBackground(1);
  con.Write("A");
  con.TextColor(14);
  con.Write("B");
  EXPECT_EQ(con.CellAt(1, 1), 0x1D00 | 'A');
  EXPECT_EQ(con.CellAt(2, 1), 0x1E00 | 'B');
  EXPECT_EQ(con.CellAt(3, 1), 0x0700 | ' ');  // cleared with the old attribute
}

TEST(Console, CursorCountsFromOneAndFollowsWriting) {
  TestMachine tm;
  auto& con = tm.machine().console();
  con.ClrScr();
  con.GotoXY(5, 4);
  EXPECT_EQ(con.WhereX(), 5);
  EXPECT_EQ(con.WhereY(), 4);
  con.Write("xy");
  EXPECT_EQ(con.WhereX(), 7);
  EXPECT_EQ(con.CellAt(5, 4) & 0xFF, 'x');
  con.Write("\r");
  EXPECT_EQ(con.WhereX(), 1);
  con.WriteLn("z");
  EXPECT_EQ(con.WhereY(), 5);
  // The adapter's cursor registers follow.
  const auto& vga = tm.machine().vga();
  EXPECT_EQ((vga.Crtc(0x0E) << 8) | vga.Crtc(0x0F), 4 * 80);
}

TEST(Console, WritingPastTheBottomScrollsUpOneLine) {
  TestMachine tm;
  auto& con = tm.machine().console();
  con.ClrScr();
  for (int row = 1; row <= 25; ++row) {
    con.GotoXY(1, row);
    con.Write(std::string(1, static_cast<char>('A' + row - 1)));
  }
  con.GotoXY(1, 25);
  con.WriteLn("last");
  EXPECT_EQ(con.CellAt(1, 1) & 0xFF, 'B');
  EXPECT_EQ(con.CellAt(1, 24) & 0xFF, 'l');
  EXPECT_EQ(con.CellAt(1, 25) & 0xFF, ' ');
  EXPECT_EQ(con.WhereY(), 25);
  // A full line wraps to the next one.
  con.GotoXY(1, 10);
  con.Write(std::string(81, '#'));
  EXPECT_EQ(con.WhereX(), 2);
  EXPECT_EQ(con.WhereY(), 11);
}

TEST(Console, ScreenTextIsUtf8WithoutTrailingBlanks) {
  TestMachine tm;
  auto& con = tm.machine().console();
  con.ClrScr();
  con.Write("Enough time wasted: ");
  // The 12 blanks here and the one ending the previous write make the 13 expected; the three after
  // the sign are trimmed. Bytes FB, C4 and B0 are code page 437 characters.
  con.Write("            \xFB   ");
  con.GotoXY(1, 3);
  con.Write("\xC4\xB0");
  EXPECT_EQ(con.ScreenText(), "Enough time wasted:" + std::string(13, ' ') + "√\n\n─░\n");
}

TEST(Console, KeysWithoutACharacterComeInTwoParts) {
  TestMachine tm;
  auto& m = tm.machine();
  m.keyboard().Push({pc::scan::kUp, 0});
  m.keyboard().Push(pc::KeyForCharacter('q'));
  auto& con = m.console();
  EXPECT_TRUE(con.KeyPressed());
  // A stroke without a character is read as 0 and then its scan code, so one Push needs two reads.
  EXPECT_EQ(con.ReadKey(), 0);
  EXPECT_TRUE(con.KeyPressed());  // the second half waits
  EXPECT_EQ(con.ReadKey(), 72);
  EXPECT_EQ(con.ReadKey(), 'q');
  EXPECT_FALSE(con.KeyPressed());
}

TEST(Console, DelayAdvancesVirtualTime) {
  TestMachine tm;
  auto& m = tm.machine();
  const auto start = m.NowNs();
  m.console().Delay(30);
  EXPECT_GE(m.NowNs() - start, 30 * pc::kNsPerMs);
  EXPECT_LT(m.NowNs() - start, 31 * pc::kNsPerMs);
}

TEST(Keyboard, TheBufferHoldsFifteenKeys) {
  pc::KeyboardBuffer kb;
  for (int i = 0; i < 15; ++i) EXPECT_TRUE(kb.Push(pc::KeyForCharacter('a')));
  // A full buffer refuses the new key and keeps the old ones, so 15 can still be taken out.
  EXPECT_FALSE(kb.Push(pc::KeyForCharacter('b')));
  int n = 0;
  while (kb.Pop()) ++n;
  EXPECT_EQ(n, 15);
}

}  // namespace
