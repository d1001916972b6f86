#include "host/window/x11_rows.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace host {

struct X11Rows::X {
  Display* display = nullptr;
  Window window = 0;
  Visual* visual = nullptr;
  unsigned depth = 0;
  GC gc = nullptr;
  XImage* image = nullptr;
  XShmSegmentInfo shm{};
  bool attached = false;

  ~X() {
    drop_image();
    if (gc) XFreeGC(display, gc);
  }

  // The image and its shared memory, gone.
  void drop_image() {
    if (attached) XShmDetach(display, &shm);
    attached = false;
    if (image) {
      XSync(display, False);  // the server has let go of the memory before it goes
      image->data = nullptr;  // the memory is the segment's, not Xlib's to free
      XDestroyImage(image);
      image = nullptr;
    }
    if (shm.shmaddr) shmdt(shm.shmaddr);
    shm = {};
  }

  // An image of width x rows in memory shared with the server.
  bool make_image(int width, int rows);
};

namespace {

// Whether the server refused to attach the memory (it runs on another machine, or may not see ours). It
// says so with an error event, which would otherwise end the program.
bool g_refused = false;
extern "C" int on_attach_error(Display*, XErrorEvent*) {
  g_refused = true;
  return 0;
}

// A channel's shift, where its mask is 8 bits on a byte boundary.
bool byte_shift(unsigned long mask, int& shift) {
  for (shift = 0; shift < 32 && !(mask & 1); ++shift) mask >>= 1;
  return mask == 0xFF && shift % 8 == 0;
}

}  // namespace

bool X11Rows::X::make_image(int width, int rows) {
  drop_image();
  image = XShmCreateImage(display, visual, depth, ZPixmap, nullptr, &shm, static_cast<unsigned>(width),
                          static_cast<unsigned>(rows));
  if (!image) return false;
  shm.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(rows),
                     IPC_CREAT | 0600);
  if (shm.shmid < 0) return false;
  void* at = shmat(shm.shmid, nullptr, 0);
  if (at == reinterpret_cast<void*>(-1)) {
    shmctl(shm.shmid, IPC_RMID, nullptr);
    return false;
  }
  shm.shmaddr = image->data = static_cast<char*>(at);
  shm.readOnly = False;
  g_refused = false;
  XErrorHandler previous = XSetErrorHandler(on_attach_error);
  XShmAttach(display, &shm);
  XSync(display, False);
  XSetErrorHandler(previous);
  shmctl(shm.shmid, IPC_RMID, nullptr);  // gone once both sides have let go of it
  attached = !g_refused;
  return attached;
}

X11Rows::X11Rows() = default;

X11Rows::~X11Rows() = default;

bool X11Rows::is_open() const { return x_ != nullptr; }

bool X11Rows::open(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  auto x = std::make_unique<X>();
  x->display = info.info.x11.display;
  x->window = info.info.x11.window;
  if (!XShmQueryExtension(x->display)) return false;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(x->display, x->window, &attributes)) return false;
  int bits = 0, count = 0;
  if (XPixmapFormatValues* formats = XListPixmapFormats(x->display, &count)) {
    for (int i = 0; i < count; ++i)
      if (formats[i].depth == attributes.depth) bits = formats[i].bits_per_pixel;
    XFree(formats);
  }
  const Visual* v = attributes.visual;
  // True colour, or direct colour through the ramp SDL gives the window's colour map: the same pixels as
  // SDL's own surface would send.
  if (bits != 32 || (v->c_class != TrueColor && v->c_class != DirectColor) || !byte_shift(v->red_mask, layout_.red_shift) ||
      !byte_shift(v->green_mask, layout_.green_shift) || !byte_shift(v->blue_mask, layout_.blue_shift))
    return false;
  layout_.fill = 0;  // the fourth byte is not the visual's
  x->visual = attributes.visual;
  x->depth = static_cast<unsigned>(attributes.depth);
  x->gc = XCreateGC(x->display, x->window, 0, nullptr);
  // One row, to learn whether the server takes shared memory at all.
  if (!x->make_image(1, 1)) return false;
  window_ = window;
  x_ = std::move(x);
  return true;
}

void X11Rows::present(const pc::DisplayedFrame& frame, bool redraw_all) {
  X& x = *x_;
  int w = 0, h = 0;
  SDL_GetWindowSizeInPixels(window_, &w, &h);
  const Rect box = letterbox(w, h);
  if (box.w <= 0 || box.h <= 0) return;
  bool fresh = redraw_all;
  if (w != window_w_ || h != window_h_) {
    scaler_.resize({box.w, box.h});
    window_w_ = window_h_ = -1;
    if (!x.make_image(box.w, scaler_.image_rows())) return;  // tried again with the next frame
    window_w_ = w;
    window_h_ = h;
    fresh = true;
  }
  if (fresh) {
    XSetForeground(x.display, x.gc, BlackPixel(x.display, DefaultScreen(x.display)));
    XFillRectangle(x.display, x.window, x.gc, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h));
  }
  const SharpScaler::Rows rows = scaler_.scale(frame, layout_, reinterpret_cast<std::uint8_t*>(x.image->data),
                                               static_cast<std::size_t>(x.image->bytes_per_line),
                                               {.kept = !fresh, .distinct_rows = true});
  // Window rows that show consecutive image rows (a row between two source rows, and the rows on either
  // side of it) go in one request; each repeat of a row in another. Rows whose picture did not change
  // (a still band between the changed ones) are not sent: the window still shows them.
  for (int y = rows.first; y < rows.end;) {
    if (!scaler_.wrote(y)) {
      ++y;
      continue;
    }
    int n = 1;
    while (y + n < rows.end && scaler_.wrote(y + n) && scaler_.image_row(y + n) == scaler_.image_row(y) + n) ++n;
    XShmPutImage(x.display, x.window, x.gc, x.image, 0, scaler_.image_row(y), box.x, box.y + y,
                 static_cast<unsigned>(box.w), static_cast<unsigned>(n), False);
    y += n;
  }
  // The server has read the image before the next frame is written in it.
  XSync(x.display, False);
}

}  // namespace host
