/*
 * Both calls forward to the machine's console; no key is buffered here.
 */
#include "input/keyboard.hpp"

#include "pc/machine.hpp"

namespace vexil {

// Only a reference is kept, so machine must outlive this object.
Keyboard::Keyboard(pc::Machine& machine) : machine_(machine) {}

uint8_t Keyboard::ReadKey() { return machine_.console().ReadKey(); }

bool Keyboard::KeyPressed() { return machine_.console().KeyPressed(); }

}  // namespace vexil
