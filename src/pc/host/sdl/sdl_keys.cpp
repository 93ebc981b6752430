/*
 * Splits the keyboard between two kinds of SDL event so that each press yields one stroke: key
 * events cover editing keys, arrows, function keys and Ctrl+letter, text events cover printable
 * characters. Both take scan codes for characters from KeyForCharacter.
 */
#include "pc/host/sdl/sdl_keys.hpp"

#include <string>

#include "pc/console/console.hpp"

namespace pc {

std::optional<KeyStroke> KeyForSdlKey(const SDL_Keysym& key) {
  switch (key.sym) {
    case SDLK_ESCAPE: return KeyStroke{scan::kEsc, 27};
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return KeyStroke{scan::kEnter, 13};
    case SDLK_BACKSPACE: return KeyStroke{scan::kBackspace, 8};
    case SDLK_TAB: return KeyStroke{scan::kTab, 9};
    case SDLK_UP: return KeyStroke{scan::kUp, 0};
    case SDLK_DOWN: return KeyStroke{scan::kDown, 0};
    case SDLK_LEFT: return KeyStroke{scan::kLeft, 0};
    case SDLK_RIGHT: return KeyStroke{scan::kRight, 0};
    case SDLK_HOME: return KeyStroke{scan::kHome, 0};
    case SDLK_END: return KeyStroke{scan::kEnd, 0};
    case SDLK_PAGEUP: return KeyStroke{scan::kPageUp, 0};
    case SDLK_PAGEDOWN: return KeyStroke{scan::kPageDown, 0};
    case SDLK_INSERT: return KeyStroke{scan::kInsert, 0};
    case SDLK_DELETE: return KeyStroke{scan::kDelete, 0};
    case SDLK_F11: return KeyStroke{scan::kF11, 0};
    case SDLK_F12: return KeyStroke{scan::kF12, 0};
    default: break;
  }
  // F1 to F10 have consecutive codes, so F5 is 3Bh + 4 = 3Fh. F11 and F12 do not continue that run
  // and are listed above.
  if (key.sym >= SDLK_F1 && key.sym <= SDLK_F10) {
    return KeyStroke{static_cast<uint8_t>(scan::kF1 + (key.sym - SDLK_F1)), 0};
  }
  // Ctrl+letter gives the control code, as on DOS.
  if ((key.mod & KMOD_CTRL) && !(key.mod & KMOD_ALT) && key.sym >= SDLK_a && key.sym <= SDLK_z) {
    KeyStroke k = KeyForCharacter(static_cast<uint8_t>(key.sym));
    k.charCode = static_cast<uint8_t>(key.sym - SDLK_a + 1);
    return k;
  }
  return std::nullopt;
}

// Text that does not convert to exactly one character is dropped whole.
std::optional<KeyStroke> KeyForText(const char* utf8) {
  std::string cp = Utf8ToCp437(utf8);
  if (cp.size() != 1) return std::nullopt;
  return KeyForCharacter(static_cast<uint8_t>(cp[0]));
}

}  // namespace pc
