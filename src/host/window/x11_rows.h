// The picture sent to an X server without a renderer, row by row: a scaled picture repeats most of its
// rows (each source row shows as four to six of them at full screen), so each distinct row is written
// once in memory shared with the server, and the server puts it at every row of the window that shows it.
// A third of the bytes at 1920 x 1080, written into memory that only the server reads.
#pragma once

#include <SDL2/SDL.h>

#include <memory>
#include <vector>

#include "host/sharp_scaler.h"
#include "pc/machine.h"

namespace host {

class X11Rows {
 public:
  X11Rows();
  ~X11Rows();
  // False, and nothing open, where the window is not on X, the visual is not 32-bit true or direct colour, or the
  // server cannot share memory with this program (a server on another machine).
  bool open(SDL_Window* window);
  bool is_open() const;
  // The frame in the window's letterbox. redraw_all: the server lost what was shown (or the bars are new).
  void present(const pc::DisplayedFrame& frame, bool redraw_all);

 private:
  struct X;  // the connection's objects, in Xlib's types
  std::unique_ptr<X> x_;
  SDL_Window* window_ = nullptr;
  PixelLayout layout_;
  SharpScaler scaler_;
  int window_w_ = -1, window_h_ = -1;  // the size the image was made for
  // A request: the image's rows from first, count of them, at the window's row y.
  struct Put {
    int first, count, y;
  };
  std::vector<Put> puts_;  // a present's, the memory kept for the next
};

}  // namespace host
