#include "host/window/x11_errors.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace host {
namespace {

XErrorHandler g_previous = nullptr;
void (*g_end)() = nullptr;

extern "C" int on_x_error(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return g_previous ? g_previous(display, error) : 0;
}

// Xlib's own I/O error handler prints a paragraph about the server; the program says it in a line of its
// own as it ends.
extern "C" int on_io_error(Display*) { return 0; }

extern "C" void on_connection_lost(Display*, void*) {
  if (g_end) g_end();
}

}  // namespace

void ignore_events_sent_to_closed_windows() {
  XErrorHandler previous = XSetErrorHandler(on_x_error);
  if (previous != on_x_error) g_previous = previous;
}

bool end_in_order_when_connection_lost(SDL_Window* window, void (*end)()) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  g_end = end;
  XSetIOErrorHandler(on_io_error);
  XSetIOErrorExitHandler(info.info.x11.display, on_connection_lost, nullptr);
  return true;
}

}  // namespace host
