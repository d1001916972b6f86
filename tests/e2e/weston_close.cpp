// A weston module for the Wayland test: F4 asks the window that has the keyboard to close, as a desktop's
// close button or its Alt+F4 does (xdg_toplevel's close event, which only the compositor can send: no
// client may close another's window). Weston's own shell has no such key, and its decorations are for X
// clients only. F4 alone, for the test sends its keys to the nested weston as synthetic X events, whose
// modifiers weston does not read (it follows XKB's state, which they leave alone). Loaded with
// weston --modules=/path/to/weston-close.so.
extern "C" {
#include <libweston-desktop/libweston-desktop.h>
#include <libweston/libweston.h>
#include <linux/input-event-codes.h>
}

#include <cstdio>

namespace {

void close_focused(weston_keyboard* keyboard, const timespec*, uint32_t, void*) {
  weston_surface* focus = keyboard->focus;
  if (!focus || !weston_surface_is_desktop_surface(focus)) {
    std::fprintf(stderr, "weston-close: no window has the keyboard\n");
    return;
  }
  weston_desktop_surface_close(weston_surface_get_desktop_surface(focus));
  std::fprintf(stderr, "weston-close: asked the focused window to close\n");
}

}  // namespace

extern "C" WL_EXPORT int wet_module_init(weston_compositor* compositor, int*, char**) {
  const auto no_modifier = static_cast<weston_keyboard_modifier>(0);
  return weston_compositor_add_key_binding(compositor, KEY_F4, no_modifier, close_focused, nullptr) ? 0 : -1;
}
