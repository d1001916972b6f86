// The terminal the show was started from: kept as it was, restored on every way out, and the setup
// menu's screen when both standard input and output are terminals.
#pragma once

#include <string>

#include "host/timebase.h"
#include "kit/kit.h"

namespace host {

// Remembers the terminal's settings (if standard input is a terminal).
void save_terminal();
// Puts them back, and leaves the menu's full screen if it is up; async-signal-safe.
void restore_terminal_from_signal();
// Drops input typed while the show ran.
void flush_terminal_input();
// Keys typed during the show are the show's: the terminal stops echoing them (while the program is in
// its foreground), until restore_terminal puts the settings back.
void quiet_terminal();
void restore_terminal();
// The menu's screen is up (leave: what takes the terminal out of it) or, with an empty text, down again.
void note_menu_active(const std::string& leave);

// The kit's configuration for a program on this terminal: the SDL audio devices (opened on the
// timebase's clock) and, when standard input and output are both terminals, the menu's screen. Call it on
// the thread that runs the window: it starts SDL's audio.
kit::Config terminal_kit_config(Timebase& timebase);

}  // namespace host
