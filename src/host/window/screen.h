// The window and what it shows: each displayed frame at 4:3 with sharp pixels, letterboxed.
#pragma once

#include <SDL2/SDL.h>

#include <memory>
#include <string>

#include "host/image.h"
#include "host/window/renderer_view.h"
#include "host/window/surface_view.h"
#include "host/window/x11_rows.h"
#include "pc/machine.h"

namespace host {

class Screen {
 public:
  // The window starts hidden (the show is in text mode until it sets mode 13h) at three times 320 x 240.
  static constexpr int kStartWidth = 3 * pc::kScreenWidth;
  static constexpr int kStartHeight = 3 * pc::kScreenWidth * 3 / 4;

  bool open(std::string& reason);

  void show(bool visible);
  // The window's size in pixels (before it is first shown, or while it is in full screen: its size after).
  void set_size(int width, int height);
  void toggle_fullscreen();
  void present(const pc::DisplayedFrame& frame);
  // The one listener for the window's exposure and size: true when the picture must be drawn again.
  bool window_changed(const SDL_WindowEvent& event);
  // The size of the 4:3 picture in the window now: the letterbox of its drawable pixels.
  Rect picture() const;
  SDL_Window* window() const { return window_.get(); }

 private:
  // Where a graphics card renders, the picture goes through it (RendererView). Everywhere else (no card,
  // or a GL that draws in software, which would take many times the show's own CPU) it is scaled on the
  // CPU into memory the window system shares with the program: on X each distinct row once (X11Rows),
  // elsewhere the whole picture into the window's surface (SurfaceView).
  struct DestroyWindow {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
  };
  std::unique_ptr<SDL_Window, DestroyWindow> window_;  // first, so that the views go before the window
  RendererView renderer_;
  X11Rows x11_;
  SurfaceView surface_;
  bool exposed_ = true;  // the window system lost what was shown: send it all again

  // Full screen without a window manager: the window itself covers the display, borderless; where it
  // was before, to go back to.
  void toggle_covering();
  bool covering_ = false;
  SDL_Rect before_covering_{};
};

}  // namespace host
