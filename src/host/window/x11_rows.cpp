#include "host/window/x11_rows.h"

// Xlib's interface for extensions (the requests' buffer and the display's lock), before SDL's headers
// include Xlib's public one.
#include <X11/Xlibint.h>
#undef min  // Xlibint.h's, which no standard header after it would survive
#undef max
#include <X11/extensions/XShm.h>
#include <X11/extensions/shmproto.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xutil.h>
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
  int shm_opcode = 0;  // the shared-memory extension's requests

  // The requests, each as XShmPutImage sends it, width wide at the window's column left.
  void put_rows(const Put* puts, std::size_t n, int left, int width);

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

// Each request as XShmPutImage makes it, all of them under one hold of the display's lock: a present sends
// a few hundred (one for each repeat of a row), and XShmPutImage looks the extension up in a list under a
// second lock, and takes and lets go of the display's, for every one.
void X11Rows::X::put_rows(const Put* puts, std::size_t n, int left, int width) {
  if (n == 0) return;
  LockDisplay(display);
  if (gc->dirty) _XFlushGCCache(display, gc);
  for (std::size_t i = 0; i < n; ++i) {
    auto* req = static_cast<xShmPutImageReq*>(_XGetRequest(display, X_ShmPutImage, sz_xShmPutImageReq));
    req->reqType = static_cast<CARD8>(shm_opcode);
    req->shmReqType = X_ShmPutImage;
    req->drawable = static_cast<CARD32>(window);
    req->gc = static_cast<CARD32>(gc->gid);
    req->srcX = 0;
    req->srcY = static_cast<CARD16>(puts[i].first);
    req->srcWidth = static_cast<CARD16>(width);
    req->srcHeight = static_cast<CARD16>(puts[i].count);
    req->dstX = static_cast<INT16>(left);
    req->dstY = static_cast<INT16>(puts[i].y);
    req->totalWidth = static_cast<CARD16>(image->width);
    req->totalHeight = static_cast<CARD16>(image->height);
    req->depth = static_cast<CARD8>(image->depth);
    req->format = static_cast<CARD8>(image->format);
    req->sendEvent = False;
    req->shmseg = static_cast<CARD32>(shm.shmseg);
    req->offset = 0;
  }
  UnlockDisplay(display);
  if (display->synchandler) (*display->synchandler)(display);  // Xlib's SyncHandle(): XSynchronize's mode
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
  int first_event = 0, first_error = 0;
  if (!XShmQueryExtension(x->display) ||
      !XQueryExtension(x->display, "MIT-SHM", &x->shm_opcode, &first_event, &first_error))
    return false;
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
  puts_.clear();
  for (int y = rows.first; y < rows.end;) {
    if (!scaler_.wrote(y)) {
      ++y;
      continue;
    }
    int n = 1;
    while (y + n < rows.end && scaler_.wrote(y + n) && scaler_.image_row(y + n) == scaler_.image_row(y) + n) ++n;
    puts_.push_back({scaler_.image_row(y), n, box.y + y});
    y += n;
  }
  x.put_rows(puts_.data(), puts_.size(), box.x, box.w);
  // The server has read the image before the next frame is written in it.
  XSync(x.display, False);
}

}  // namespace host
