// The X errors a closing window may leave behind, and the X connection lost under a running show.
#pragma once

#include <SDL2/SDL.h>

namespace host {

// SDL wakes a waiting window thread by sending an event to its window on a connection of its own; one sent
// as the show ends can reach the X server after the window was destroyed on the main connection (the
// server orders the two connections' requests as it likes), and Xlib's default answer to the error that
// comes back is to end the program with status 1.
//
// Before SDL's video starts: an event sent to a window that no longer exists is ignored; every other X
// error goes on to Xlib's own handler. Installed first, the handler is the one SDL keeps as the original:
// SDL chains its own to it while video runs, and puts it back (not Xlib's) before it closes its
// connections at SDL_Quit, which is when a late error from the wake-up connection may still arrive.
// Xlib's handler is process-wide and needs no display, so this is harmless where X is not used.
void ignore_events_sent_to_closed_windows();

// The window's X connection lost (the server gone, the client killed, a dropped ssh -X): Xlib's answer is
// to call exit() from whichever thread met it, and exit() runs the kit's destructors under the show's and
// the sound's threads. Instead `end` is called on that thread (the window's: it alone uses the connection,
// see X11Wait) and ends the program in order itself; it must not return, as Xlib would go on to exit.
// False where the window is not on X.
bool end_in_order_when_connection_lost(SDL_Window* window, void (*end)());

}  // namespace host
