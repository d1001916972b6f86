// The terminal the show was started from: kept as it was, restored on every way out, and the setup
// menu's screen when both standard input and output are terminals.
#pragma once

#include "kit/kit.h"

namespace host {

// Remembers the terminal's settings (if standard input is a terminal).
void save_terminal();
// Puts them back; async-signal-safe.
void restore_terminal_from_signal();
// Drops input typed while the show ran.
void flush_terminal_input();
// The kit's configuration for a program on this terminal: the menu screen when there is a terminal.
kit::Config terminal_kit_config();

}  // namespace host
