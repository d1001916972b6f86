#include "host/window/x11_errors.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

namespace host {
namespace {

XErrorHandler g_previous = nullptr;

extern "C" int on_x_error(Display* display, XErrorEvent* error) {
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return g_previous ? g_previous(display, error) : 0;
}

}  // namespace

void ignore_events_sent_to_closed_windows() {
  XErrorHandler previous = XSetErrorHandler(on_x_error);
  if (previous != on_x_error) g_previous = previous;
}

}  // namespace host
