// PC keyboard scan codes (set 1, as the keyboard controller hands them to interrupt 9) for SDL's keys.
#pragma once

#include <SDL2/SDL_scancode.h>

#include <cstdint>

namespace host {

struct PcScanCode {
  std::uint8_t code;  // make code; the break code is code | 0x80
  bool extended;      // sent after an 0xE0 prefix
};

// The key's set-1 code, or {0, false} for a key a PC keyboard does not have.
PcScanCode pc_scan_code(SDL_Scancode key);

}  // namespace host
