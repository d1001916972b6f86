/*
 * Turns the displays named in the environment into the list of SDL drivers that init_video tries.
 * video_environment gathers the facts, if need be over a short Wayland connection of its own, made
 * before SDL_Init; video_driver_order decides from that struct alone.
 */
#include "host/window/video_drivers.h"

#include <SDL2/SDL.h>
#include <wayland-client.h>

#include <cstdlib>
#include <cstring>

namespace host {
namespace {

// SDL 2.32 keeps its input's state whether or not the compositor has a seat.
bool sdl_needs_a_seat() {
  // The version of the library loaded at run time, which may not be that of the headers compiled
  // against.
  SDL_version v;
  SDL_GetVersion(&v);
  return SDL_VERSIONNUM(v.major, v.minor, v.patch) < SDL_VERSIONNUM(2, 32, 0);
}

void note_global(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
  if (std::strcmp(interface, "wl_seat") == 0) *static_cast<bool*>(data) = true;
}
void ignore_global_removed(void*, wl_registry*, uint32_t) {}

// Connects to the compositor and reads the globals it offers; empty when SDL may start on it.
std::string wayland_unsafe_because() {
  if (!sdl_needs_a_seat()) return {};
  wl_display* display = wl_display_connect(nullptr);
  if (!display) return "cannot connect to the Wayland display";
  bool seat = false;
  wl_registry* registry = wl_display_get_registry(display);
  static const wl_registry_listener listener{&note_global, &ignore_global_removed};
  wl_registry_add_listener(registry, &listener, &seat);
  // The roundtrip returns once the compositor has handled the registry request, so note_global has
  // by then run for each global offered and a false seat means there is none. A failed roundtrip
  // proves nothing about seats, hence answered is tested first.
  const bool answered = wl_display_roundtrip(display) >= 0;
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  if (!answered) return "the Wayland display did not answer";
  if (!seat) {
    SDL_version v;
    SDL_GetVersion(&v);
    return "the Wayland compositor has no seat (no keyboard or pointer), on which SDL " + std::to_string(v.major) +
           "." + std::to_string(v.minor) + "." + std::to_string(v.patch) + "'s wayland driver would crash";
  }
  return {};
}

}  // namespace

VideoEnvironment video_environment() {
  VideoEnvironment env;
  env.x11 = std::getenv("DISPLAY") != nullptr;
  env.wayland = std::getenv("WAYLAND_DISPLAY") != nullptr;
  if (env.wayland) env.wayland_unsafe = wayland_unsafe_because();
  return env;
}

std::vector<const char*> video_driver_order(const VideoEnvironment& env, std::string& reason) {
  std::vector<const char*> drivers;
  if (env.x11) drivers.push_back("x11");
  if (env.wayland && env.wayland_unsafe.empty()) drivers.push_back("wayland");
  // Set even when x11 is in the list: init_video adds it to SDL's error if that driver fails.
  if (env.wayland && !env.wayland_unsafe.empty()) reason = env.wayland_unsafe;
  if (!env.x11 && !env.wayland) reason = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
  return drivers;
}

}  // namespace host
