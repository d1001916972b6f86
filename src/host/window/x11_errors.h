// The X errors a closing window may leave behind. SDL wakes a waiting window thread by sending an event
// to its window on a connection of its own; one sent as the show ends can reach the X server after the
// window was destroyed on the main connection (the server orders the two connections' requests as it
// likes), and Xlib's default answer to the error that comes back is to end the program with status 1.
#pragma once

namespace host {

// On X11, after SDL's video has started: an event sent to a window that no longer exists is ignored;
// every other X error goes on to the handler that was there (SDL's, then Xlib's).
void ignore_events_sent_to_closed_windows();

}  // namespace host
