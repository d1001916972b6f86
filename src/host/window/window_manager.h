// Whether a window manager looks after the program's windows. Full screen through SDL asks the window
// manager; where none runs (a bare X server, a kiosk), nobody resizes the window, while SDL believes it
// has the display's size and draws for that, so the picture is cropped. Then the window itself is made
// to cover the display.
#pragma once

#include <SDL2/SDL.h>

namespace host {

// X11: an EWMH window manager announces itself on the root window (_NET_SUPPORTING_WM_CHECK naming a
// window that names itself). Other video drivers (Wayland) always have a compositor that does full screen.
bool has_window_manager(SDL_Window* window);

}  // namespace host
