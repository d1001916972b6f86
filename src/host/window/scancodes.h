// PC keyboard scan codes (set 1, as the keyboard controller hands them to interrupt 9) for SDL's keys.
#pragma once

#include <SDL2/SDL_keyboard.h>
#include <SDL2/SDL_scancode.h>

#include <cstdint>

namespace host {

struct PcScanCode {
  std::uint8_t code;  // make code; the break code is code | 0x80
  bool extended;      // sent after an 0xE0 prefix
};

// The key's set-1 code, or {0, false} for a key a PC keyboard does not have.
PcScanCode pc_scan_code(SDL_Scancode key);

// The window's own keys, which act on the window (on their press) and never reach the show, neither
// pressed nor released: Alt+Enter and F11 toggle full screen, F12 and Print take a screenshot.
enum class WindowKey { none, fullscreen, screenshot };
WindowKey window_key(const SDL_Keysym& key);

}  // namespace host
