#pragma once
// SDL key events as the BIOS keyboard reports them.
#include <SDL.h>

#include <optional>

#include "pc/keyboard/keyboard.hpp"

namespace pc {

// Keys that give no text input event: control keys, arrows, function keys
// and Ctrl combinations.
std::optional<KeyStroke> KeyForSdlKey(const SDL_Keysym& key);
// A text input event (UTF-8) as key strokes of code page 437 characters.
std::optional<KeyStroke> KeyForText(const char* utf8);

}  // namespace pc
