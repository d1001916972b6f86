// Which of SDL's video drivers the window program tries, in which order. X11 comes first wherever a
// display names it (under a Wayland desktop that is XWayland, as SDL 2 itself prefers), then Wayland, but
// only where SDL's wayland driver can start: before SDL 2.32 it reads the compositor's seat at start-up
// without looking whether there is one, and a compositor that offers none (no keyboard or pointer:
// weston's headless backend) makes it crash inside SDL_Init. A start therefore never depends on it.
#pragma once

#include <string>
#include <vector>

namespace host {

struct VideoEnvironment {
  bool x11 = false;      // DISPLAY is set
  bool wayland = false;  // WAYLAND_DISPLAY is set
  // Why SDL's wayland driver must not be tried on that compositor; empty where it may.
  std::string wayland_unsafe;
};

// The environment of this process, asking the Wayland compositor (if one is named) whether it has a seat
// where this SDL would need one.
VideoEnvironment video_environment();

// The drivers to try, in order; none when no display is named. reason says why there are none (or why
// Wayland was left out, when it was).
std::vector<const char*> video_driver_order(const VideoEnvironment& env, std::string& reason);

}  // namespace host
