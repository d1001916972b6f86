// The window and what it shows: each displayed frame at 4:3 with sharp pixels, letterboxed.
#pragma once

#include <SDL2/SDL.h>

#include <string>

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
  void toggle_fullscreen();
  void present(const pc::DisplayedFrame& frame);

 private:
  // The three steps of a present: the frame through its palette into the source texture; that scaled up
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
};

}  // namespace host
