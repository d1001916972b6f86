#include "host/window/screen.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "host/window/window_icon.h"
#include "host/window/window_manager.h"

namespace host {

bool Screen::open(std::string& reason) {
  window_.reset(SDL_CreateWindow("Tonvex", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kStartWidth, kStartHeight,
                                 SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
  if (!window_) {
    reason = SDL_GetError();
    return false;
  }
  set_window_icon(window_.get());
  // For the tests alone (README, for developers): the GPU renderer on whatever GL there is, llvmpipe too,
  // and no other way of drawing, so that a test that passes has drawn through it.
  if (const char* forced = std::getenv("TONVEX_TEST_GPU_RENDERER"); forced && *forced == '1') {
    if (renderer_.open(window_.get(), true)) return true;
    reason = std::string("TONVEX_TEST_GPU_RENDERER: no GL renderer: ") + SDL_GetError();
    return false;
  }
  return renderer_.open(window_.get()) || x11_.open(window_.get()) || surface_.open(window_.get(), reason);
}

bool Screen::window_changed(const SDL_WindowEvent& event) {
  if (event.windowID != SDL_GetWindowID(window_.get())) return false;
  if (event.event == SDL_WINDOWEVENT_EXPOSED) exposed_ = true;
  if (event.event == SDL_WINDOWEVENT_SIZE_CHANGED) surface_.surface_replaced();
  return event.event == SDL_WINDOWEVENT_EXPOSED || event.event == SDL_WINDOWEVENT_SIZE_CHANGED;
}

void Screen::show(bool visible) {
  if (visible) {
    SDL_ShowWindow(window_.get());
    SDL_RaiseWindow(window_.get());
  } else {
    SDL_HideWindow(window_.get());
  }
}

void Screen::set_size(int width, int height) { SDL_SetWindowSize(window_.get(), width, height); }

void Screen::toggle_fullscreen() {
  if (covering_ || !has_window_manager(window_.get())) {
    toggle_covering();
    return;
  }
  const bool full = SDL_GetWindowFlags(window_.get()) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(window_.get(), full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

// With nobody to arbitrate, moving and resizing take effect at once, and SDL's idea of the size is the
// window's own.
void Screen::toggle_covering() {
  if (covering_) {
    SDL_SetWindowBordered(window_.get(), SDL_TRUE);
    SDL_SetWindowSize(window_.get(), before_covering_.w, before_covering_.h);
    SDL_SetWindowPosition(window_.get(), before_covering_.x, before_covering_.y);
    covering_ = false;
    return;
  }
  SDL_Rect display;
  if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window_.get()), 0), &display) != 0) return;
  SDL_GetWindowPosition(window_.get(), &before_covering_.x, &before_covering_.y);
  SDL_GetWindowSize(window_.get(), &before_covering_.w, &before_covering_.h);
  SDL_SetWindowBordered(window_.get(), SDL_FALSE);
  SDL_SetWindowPosition(window_.get(), display.x, display.y);
  SDL_SetWindowSize(window_.get(), display.w, display.h);
  SDL_RaiseWindow(window_.get());
  covering_ = true;
}

Rect Screen::picture() const {
  int w = 0, h = 0;
  SDL_GetWindowSizeInPixels(window_.get(), &w, &h);
  return letterbox(w, h);
}

void Screen::present(const pc::DisplayedFrame& frame) {
  if (renderer_.is_open()) {
    renderer_.present(frame);
  } else if (x11_.is_open()) {  // on X: the rows that repeat are sent once
    x11_.present(frame, exposed_);
    exposed_ = false;
  } else if (surface_.present(frame, exposed_)) {
    exposed_ = false;
  }
}

}  // namespace host
