// The window's picture scaled on the CPU into the window's own surface (in memory the window system shares
// with the program), where there is neither a graphics card nor an X server to send rows to.
#pragma once

#include <SDL2/SDL.h>

#include <string>

#include "host/image.h"
#include "host/sharp_scaler.h"
#include "pc/machine.h"

namespace host {

class SurfaceView {
 public:
  SurfaceView() = default;
  SurfaceView(const SurfaceView&) = delete;
  SurfaceView& operator=(const SurfaceView&) = delete;
  ~SurfaceView();
  bool open(SDL_Window* window, std::string& reason);
  // The frame in the window's letterbox. redraw_all: the window system lost what was shown. False: nothing
  // could be drawn (no surface yet, or an empty one).
  bool present(const pc::DisplayedFrame& frame, bool redraw_all);
  // SDL makes a new surface after a change of size, even back to the same size: its pixels are not ours.
  void surface_replaced() { drawn_on_ = nullptr; }

 private:
  // The scaler, the pixel layout of the window's surface (or of a staging surface in 32-bit colour blitted
  // onto it, where the window's own is not 32-bit), and what needs drawing whole.
  SDL_Window* window_ = nullptr;
  SharpScaler scaler_;
  PixelLayout layout_;
  SDL_Surface* staging_ = nullptr;
  SDL_Surface* drawn_on_ = nullptr;  // the window surface last drawn on (null: none): a new one starts black
  int drawn_w_ = 0, drawn_h_ = 0;
};

}  // namespace host
