// The keyboard module reads keys through the console's services, so a key
// without a character code comes in two halves, whoever reads the second.
#include "input/keyboard.hpp"

#include <gtest/gtest.h>

#include "pc/keyboard/keyboard.hpp"
#include "support/test_machine.hpp"

namespace vexil {
namespace {

TEST(KeyboardTest, TwoPartKeysComeAsZeroThenTheScanCode) {
  testing_support::TestMachine tm;
  pc::Machine& machine = tm.machine();
  Keyboard keyboard(machine);
  EXPECT_FALSE(keyboard.KeyPressed());
  machine.keyboard().Push({pc::scan::kUp, 0});
  machine.keyboard().Push(pc::KeyForCharacter('a'));
  machine.keyboard().Push({pc::scan::kDown, 0});
  EXPECT_EQ(keyboard.ReadKey(), 0);
  EXPECT_TRUE(keyboard.KeyPressed());
  EXPECT_EQ(keyboard.ReadKey(), 72);
  EXPECT_EQ(keyboard.ReadKey(), 'a');
  EXPECT_EQ(keyboard.ReadKey(), 0);
  machine.keyboard().Clear();
  EXPECT_TRUE(keyboard.KeyPressed());  // the second half still waits
  EXPECT_EQ(machine.console().ReadKey(), 80);
  EXPECT_FALSE(keyboard.KeyPressed());
}

}  // namespace
}  // namespace vexil
