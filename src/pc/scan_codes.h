// Scan codes (set 1) as the keyboard controller hands them to interrupt 9 through port 0x60: a key's make
// code when it goes down, the same code with bit 7 set (its break code) when it comes up, and 0xE0 before
// either for the keys a PC/AT keyboard added (the grey arrows, Home, End, ...). The keys every host and
// the show name are named here once; a host's own table maps its keys to these codes.
#pragma once

#include <cstdint>

namespace pc::scan {

constexpr std::uint8_t kBreak = 0x80;
constexpr std::uint8_t kExtendedPrefix = 0xE0;
constexpr std::uint8_t released(std::uint8_t make) { return make | kBreak; }
constexpr bool is_release(std::uint8_t code) { return (code & kBreak) != 0; }

constexpr std::uint8_t esc = 0x01;
constexpr std::uint8_t enter = 0x1C;
constexpr std::uint8_t home = 0x47;  // the keypad's 7, and Home after 0xE0
constexpr std::uint8_t up = 0x48;
constexpr std::uint8_t page_up = 0x49;
constexpr std::uint8_t end = 0x4F;
constexpr std::uint8_t down = 0x50;
constexpr std::uint8_t page_down = 0x51;

}  // namespace pc::scan
