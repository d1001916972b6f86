#include "host/window/window_icon.h"

#include <SDL2/SDL.h>

#include <cstdint>
#include <vector>

#include "host/icon.h"

namespace host {

void set_window_icon(SDL_Window* window) {
  // Large enough for a switcher, small enough to draw at start-up in no time; the window manager scales it.
  constexpr int kSize = 64;
  std::vector<std::uint8_t> rgba = draw_icon(kSize);
  SDL_Surface* icon =
      SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), kSize, kSize, 32, kSize * 4, SDL_PIXELFORMAT_RGBA32);
  if (!icon) return;  // no icon is no reason not to show the show
  SDL_SetWindowIcon(window, icon);  // takes a copy
  SDL_FreeSurface(icon);
}

}  // namespace host
