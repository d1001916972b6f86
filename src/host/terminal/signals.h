// SIGINT, SIGTERM and SIGHUP for the window program. They are the user's way out: each is counted (the show's
// thread turns it into an ESC press, or ends the show itself when ESC cannot be taken; host/way_out.h),
// and a second SIGINT leaves at once with status 130, the terminal restored, for a program that is stuck
// where nothing looks at the count.
#pragma once

namespace host {

// Installs the handlers. The first thing the program does, so that no signal meets the default action.
void install_way_out_signals();
// How many SIGINTs and SIGTERMs have come so far (async-signal-safe to read anywhere).
int way_out_signals();

// The display went away under the show (host/window/x11_errors.h): the show's thread ends the show at
// once, in order, with kDisplayLost, and the setup menu gives the terminal back first.
void note_display_lost();
bool display_lost();

}  // namespace host
