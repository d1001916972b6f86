// PC keyboard scan codes (set 1, as the keyboard controller hands them to interrupt 9) for SDL's keys.
#pragma once

#include <SDL2/SDL_keyboard.h>
#include <SDL2/SDL_scancode.h>

#include <cstdint>
#include <optional>

#include "host/watch.h"
#include "pc/scan_codes.h"

namespace host {

struct PcScanCode {
  std::uint8_t code;  // make code (pc/scan_codes.h)
  bool extended;      // sent after an 0xE0 prefix
};

// The key's set-1 code, or {0, false} for a key a PC keyboard does not have.
PcScanCode pc_scan_code(SDL_Scancode key);

// The window's own keys, which act on the window (on their press) and never reach the show, neither
// pressed nor released: Alt+Enter and F11 toggle full screen, F12 and Print take a screenshot.
enum class WindowKey { none, fullscreen, screenshot };
WindowKey window_key(const SDL_Keysym& key);

// The viewer's keys (host/watch.h), which act on their press and never reach the show either: Space, P
// and Pause; Page Down and Page Up; the right and left arrows; + (and =, its key unshifted) and -, on
// the main keys or the keypad; M.
std::optional<WatchKey> watch_key(const SDL_Keysym& key);

}  // namespace host
