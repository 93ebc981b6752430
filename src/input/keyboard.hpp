#pragma once
// Keyboard: the text console's key services, as the pop-up menu reads keys.
#include <cstdint>

namespace pc {
class Machine;
}

namespace vexil {

class Keyboard {
 public:
  explicit Keyboard(pc::Machine& machine);
  Keyboard(const Keyboard&) = delete;
  Keyboard& operator=(const Keyboard&) = delete;

  // Waits for a key. A key with a character code gives that code; a key
  // without one (arrows, function keys) gives 0, and the next call its scan
  // code (Up 72, Down 80).
  uint8_t ReadKey();
  // A key, or the second half of a two-part key, is waiting.
  bool KeyPressed();

 private:
  pc::Machine& machine_;
};

}  // namespace vexil
