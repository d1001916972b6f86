// The window's own icon (the one the window manager shows in its title bar, task bar and switcher): the
// program's icon, drawn for it.
#pragma once

struct SDL_Window;

namespace host {

void set_window_icon(SDL_Window* window);

}  // namespace host
