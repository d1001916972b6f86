/*
 * Looks up one SDL key three ways: as a code for the emulated PC keyboard, as a command to the
 * window, and as a command from the viewer. The functions keep no state and do not consult each
 * other, so one key may have an answer from several: Space is 0x39 to pc_scan_code and pause to
 * watch_key. Which answer counts is up to the caller: handle_event in window_app.cpp takes
 * watch_key's first, then window_key's, and sends the show a scan code when neither claims the
 * key.
 */
#include "host/window/scancodes.h"

namespace host {

// Goes by the key's position, not by the letter the layout puts there, as a PC keyboard does: the
// key right of T gives 0x15 on a German layout too, where it types Z. These are codes for a press;
// press() in window_app.cpp derives the release from the same entry, so one entry serves both.
PcScanCode pc_scan_code(SDL_Scancode key) {
  switch (key) {
    case SDL_SCANCODE_ESCAPE: return {pc::scan::esc, false};
    case SDL_SCANCODE_1: return {0x02, false};
    case SDL_SCANCODE_2: return {0x03, false};
    case SDL_SCANCODE_3: return {0x04, false};
    case SDL_SCANCODE_4: return {0x05, false};
    case SDL_SCANCODE_5: return {0x06, false};
    case SDL_SCANCODE_6: return {0x07, false};
    case SDL_SCANCODE_7: return {0x08, false};
    case SDL_SCANCODE_8: return {0x09, false};
    case SDL_SCANCODE_9: return {0x0A, false};
    case SDL_SCANCODE_0: return {0x0B, false};
    case SDL_SCANCODE_MINUS: return {0x0C, false};
    case SDL_SCANCODE_EQUALS: return {0x0D, false};
    case SDL_SCANCODE_BACKSPACE: return {0x0E, false};
    case SDL_SCANCODE_TAB: return {0x0F, false};
    case SDL_SCANCODE_Q: return {0x10, false};
    case SDL_SCANCODE_W: return {0x11, false};
    case SDL_SCANCODE_E: return {0x12, false};
    case SDL_SCANCODE_R: return {0x13, false};
    case SDL_SCANCODE_T: return {0x14, false};
    case SDL_SCANCODE_Y: return {0x15, false};
    case SDL_SCANCODE_U: return {0x16, false};
    case SDL_SCANCODE_I: return {0x17, false};
    case SDL_SCANCODE_O: return {0x18, false};
    case SDL_SCANCODE_P: return {0x19, false};
    case SDL_SCANCODE_LEFTBRACKET: return {0x1A, false};
    case SDL_SCANCODE_RIGHTBRACKET: return {0x1B, false};
    case SDL_SCANCODE_RETURN: return {0x1C, false};
    case SDL_SCANCODE_LCTRL: return {0x1D, false};
    case SDL_SCANCODE_A: return {0x1E, false};
    case SDL_SCANCODE_S: return {0x1F, false};
    case SDL_SCANCODE_D: return {0x20, false};
    case SDL_SCANCODE_F: return {0x21, false};
    case SDL_SCANCODE_G: return {0x22, false};
    case SDL_SCANCODE_H: return {0x23, false};
    case SDL_SCANCODE_J: return {0x24, false};
    case SDL_SCANCODE_K: return {0x25, false};
    case SDL_SCANCODE_L: return {0x26, false};
    case SDL_SCANCODE_SEMICOLON: return {0x27, false};
    case SDL_SCANCODE_APOSTROPHE: return {0x28, false};
    case SDL_SCANCODE_GRAVE: return {0x29, false};
    case SDL_SCANCODE_LSHIFT: return {0x2A, false};
    case SDL_SCANCODE_BACKSLASH: return {0x2B, false};
    case SDL_SCANCODE_Z: return {0x2C, false};
    case SDL_SCANCODE_X: return {0x2D, false};
    case SDL_SCANCODE_C: return {0x2E, false};
    case SDL_SCANCODE_V: return {0x2F, false};
    case SDL_SCANCODE_B: return {0x30, false};
    case SDL_SCANCODE_N: return {0x31, false};
    case SDL_SCANCODE_M: return {0x32, false};
    case SDL_SCANCODE_COMMA: return {0x33, false};
    case SDL_SCANCODE_PERIOD: return {0x34, false};
    case SDL_SCANCODE_SLASH: return {0x35, false};
    case SDL_SCANCODE_RSHIFT: return {0x36, false};
    case SDL_SCANCODE_KP_MULTIPLY: return {0x37, false};
    case SDL_SCANCODE_LALT: return {0x38, false};
    case SDL_SCANCODE_SPACE: return {0x39, false};
    case SDL_SCANCODE_CAPSLOCK: return {0x3A, false};
    case SDL_SCANCODE_F1: return {0x3B, false};
    case SDL_SCANCODE_F2: return {0x3C, false};
    case SDL_SCANCODE_F3: return {0x3D, false};
    case SDL_SCANCODE_F4: return {0x3E, false};
    case SDL_SCANCODE_F5: return {0x3F, false};
    case SDL_SCANCODE_F6: return {0x40, false};
    case SDL_SCANCODE_F7: return {0x41, false};
    case SDL_SCANCODE_F8: return {0x42, false};
    case SDL_SCANCODE_F9: return {0x43, false};
    case SDL_SCANCODE_F10: return {0x44, false};
    case SDL_SCANCODE_NUMLOCKCLEAR: return {0x45, false};
    case SDL_SCANCODE_SCROLLLOCK: return {0x46, false};
    // Num Lock plays no part here: keypad 7 gives 0x47 whether the lock is on or off.
    case SDL_SCANCODE_KP_7: return {0x47, false};
    case SDL_SCANCODE_KP_8: return {0x48, false};
    case SDL_SCANCODE_KP_9: return {0x49, false};
    case SDL_SCANCODE_KP_MINUS: return {0x4A, false};
    case SDL_SCANCODE_KP_4: return {0x4B, false};
    case SDL_SCANCODE_KP_5: return {0x4C, false};
    case SDL_SCANCODE_KP_6: return {0x4D, false};
    case SDL_SCANCODE_KP_PLUS: return {0x4E, false};
    case SDL_SCANCODE_KP_1: return {0x4F, false};
    case SDL_SCANCODE_KP_2: return {0x50, false};
    case SDL_SCANCODE_KP_3: return {0x51, false};
    case SDL_SCANCODE_KP_0: return {0x52, false};
    case SDL_SCANCODE_KP_PERIOD: return {0x53, false};
    // F11 and F12 do not continue the run of F1 to F10: 0x3B + 9 is 0x44 for F10, but the next
    // code, 0x45, is Num Lock's.
    case SDL_SCANCODE_F11: return {0x57, false};
    case SDL_SCANCODE_F12: return {0x58, false};
    // From here on the codes repeat ones used above, and the flag alone tells the two keys apart:
    // the Up arrow is 0x48 like keypad 8, and goes out as 0xE0, 0x48. Without the flag the show
    // would see the keypad key.
    case SDL_SCANCODE_KP_ENTER: return {0x1C, true};
    case SDL_SCANCODE_RCTRL: return {0x1D, true};
    case SDL_SCANCODE_KP_DIVIDE: return {0x35, true};
    case SDL_SCANCODE_RALT: return {0x38, true};
    case SDL_SCANCODE_HOME: return {0x47, true};
    case SDL_SCANCODE_UP: return {0x48, true};
    case SDL_SCANCODE_PAGEUP: return {0x49, true};
    case SDL_SCANCODE_LEFT: return {0x4B, true};
    case SDL_SCANCODE_RIGHT: return {0x4D, true};
    case SDL_SCANCODE_END: return {0x4F, true};
    case SDL_SCANCODE_DOWN: return {0x50, true};
    case SDL_SCANCODE_PAGEDOWN: return {0x51, true};
    case SDL_SCANCODE_INSERT: return {0x52, true};
    case SDL_SCANCODE_DELETE: return {0x53, true};
    // press() stops at code 0 before it sends a prefix, so an unlisted key puts nothing in the
    // show's queue.
    default: return {0, false};
  }
}

WindowKey window_key(const SDL_Keysym& key) {
  switch (key.scancode) {
    // KMOD_ALT is the mask of both Alt keys, so either will do, whatever other modifiers are held.
    // Enter without Alt is none and stays the show's; the keypad's Enter has a scancode of its own
    // and does not toggle.
    case SDL_SCANCODE_RETURN: return key.mod & KMOD_ALT ? WindowKey::fullscreen : WindowKey::none;
    case SDL_SCANCODE_F11: return WindowKey::fullscreen;
    case SDL_SCANCODE_F12:
    case SDL_SCANCODE_PRINTSCREEN: return WindowKey::screenshot;
    default: return WindowKey::none;
  }
}

std::optional<WatchKey> watch_key(const SDL_Keysym& key) {
  switch (key.scancode) {
    case SDL_SCANCODE_SPACE:
    case SDL_SCANCODE_PAUSE: return WatchKey::pause;
    case SDL_SCANCODE_PAGEDOWN: return WatchKey::next_scene;
    case SDL_SCANCODE_PAGEUP: return WatchKey::previous_scene;
    case SDL_SCANCODE_RIGHT: return WatchKey::forward;
    case SDL_SCANCODE_LEFT: return WatchKey::back;
    // The keypad's signs are matched by position because their symbols are SDLK_KP_PLUS and
    // SDLK_KP_MINUS, which the second switch does not list.
    case SDL_SCANCODE_KP_PLUS: return WatchKey::louder;
    case SDL_SCANCODE_KP_MINUS: return WatchKey::quieter;
    // Not an answer yet: the key goes on to the switch by symbol. On a French layout M sits at
    // SDL_SCANCODE_SEMICOLON, which gets past this switch and is then found as SDLK_m.
    default: break;
  }
  // Letters and signs by what the layout puts on the key.
  switch (key.sym) {
    case SDLK_p: return WatchKey::pause;
    case SDLK_m: return WatchKey::mute;
    // SDL gives the symbol without Shift applied, so + typed as Shift and = on a US layout arrives
    // as SDLK_EQUALS. SDLK_PLUS comes from layouts with + unshifted on its key, such as the German
    // one.
    case SDLK_PLUS:
    case SDLK_EQUALS: return WatchKey::louder;
    case SDLK_MINUS: return WatchKey::quieter;
    default: return std::nullopt;
  }
}

}  // namespace host
