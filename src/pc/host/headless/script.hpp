#pragma once
// A script of timed input for a headless run: one event a line,
// "SECONDS EVENT", '#' starts a comment.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/clock.hpp"
#include "pc/keyboard/keyboard.hpp"

namespace pc {

enum class MouseButton { kLeft, kRight, kMiddle };

struct ScriptEvent {
  enum class Kind { kKey, kMove, kPress, kRelease, kMickeys };
  Nanoseconds atNs = 0;
  Kind kind = Kind::kKey;
  KeyStroke key;            // kKey
  int x = 0, y = 0;         // kMove: pixel of the current screen; kMickeys: motion
  MouseButton button = MouseButton::kLeft;
};

struct ScriptError {
  int line = 0;
  std::string message;
};

// Parses a whole script. Events come out sorted by time (stable for equal
// times); "type" and "click" are expanded into their single events.
std::vector<ScriptEvent> ParseScript(std::string_view text, std::optional<ScriptError>& error);

// The key a script names: a single character, or Enter, Esc, Space, Tab,
// Backspace, Up, Down, Left, Right, F1..F12.
std::optional<KeyStroke> KeyByName(std::string_view name);

// "SECONDS" as a decimal number of seconds, into nanoseconds.
std::optional<Nanoseconds> ParseSeconds(std::string_view text);

}  // namespace pc
