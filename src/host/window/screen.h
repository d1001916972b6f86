// The window and what it shows: each displayed frame at 4:3 with sharp pixels, letterboxed.
#pragma once

#include <SDL2/SDL.h>

#include <string>
#include <vector>

#include "host/sharp_scaler.h"
#include "host/window/x11_rows.h"
#include "pc/machine.h"

namespace host {

class Screen {
 public:
  // The window starts hidden (the show is in text mode until it sets mode 13h) at three times 320 x 240.
  static constexpr int kStartWidth = 3 * pc::kScreenWidth;
  static constexpr int kStartHeight = 3 * pc::kScreenWidth * 3 / 4;

  bool open(std::string& reason);
  ~Screen();

  void show(bool visible);
  // The window's size in pixels (before it is first shown, or while it is in full screen: its size after).
  void set_size(int width, int height);
  void toggle_fullscreen();
  void present(const pc::DisplayedFrame& frame);
  // The size of the 4:3 picture in the window now: the letterbox of its drawable pixels.
  Rect picture() const;

 private:
  // Where a graphics card renders, the picture goes through it. Everywhere else (no card, or a GL that
  // draws in software, which would take many times the show's own CPU) it is scaled on the CPU into
  // memory the window system shares with the program: on X each distinct row once (X11Rows), elsewhere
  // the whole picture into the window's surface.
  bool open_accelerated_renderer();
  bool open_surface(std::string& reason);
  void present_on_surface(const pc::DisplayedFrame& frame);
  static int SDLCALL watch_window(void* self, SDL_Event* event);

  // The renderer's three steps: the frame through its palette into the source texture; that scaled up
  // by whole multiples with nearest-neighbour sampling into an intermediate texture (every pixel the same
  // size); that scaled smoothly into the letterbox (so pixels stay sharp and even at any window size).
  void upload(const pc::DisplayedFrame& frame);
  void fit_intermediate(int width, int height);
  void draw(const SDL_Rect& dest);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* source_ = nullptr;
  SDL_Texture* scaled_ = nullptr;
  int kx_ = 0, ky_ = 0;

  // The surface path: the scaler, the pixel layout of the window's surface (or of a staging surface in
  // 32-bit colour blitted onto it, where the window's own is not 32-bit), and what needs drawing whole.
  SharpScaler scaler_;
  PixelLayout layout_;
  SDL_Surface* staging_ = nullptr;
  SDL_Surface* drawn_on_ = nullptr;  // the window surface last drawn on (null: none): a new one starts black
  int drawn_w_ = 0, drawn_h_ = 0;
  bool exposed_ = true;  // the window system lost what was shown: send it all again

  // Full screen without a window manager: the window itself covers the display, borderless; where it
  // was before, to go back to.
  void toggle_covering();
  bool covering_ = false;
  SDL_Rect before_covering_{};

  X11Rows x11_;  // open: the surface path sends rows this way
};

}  // namespace host
