#include "host/window/window_manager.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace host {
namespace {

// A window id left behind by a window manager that has gone is an X error, which must not end the
// program: errors are noted while the check runs.
bool g_x_error = false;
extern "C" int note_x_error(Display*, XErrorEvent*) {
  g_x_error = true;
  return 0;
}

// The window that a window's _NET_SUPPORTING_WM_CHECK names, or None.
Window check_window_of(Display* display, Window window, Atom check) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  Window named = None;
  if (XGetWindowProperty(display, window, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
          Success &&
      type == XA_WINDOW && format == 32 && count == 1 && data)
    named = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
  if (data) XFree(data);
  return named;
}

}  // namespace

bool has_window_manager(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  Display* display = info.info.x11.display;
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;  // no window manager has run on this server
  XSync(display, False);
  g_x_error = false;
  int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(note_x_error);
  const Window wm = check_window_of(display, DefaultRootWindow(display), check);
  const bool alive = wm != None && check_window_of(display, wm, check) == wm;
  XSync(display, False);
  XSetErrorHandler(previous);
  return alive && !g_x_error;
}

}  // namespace host
