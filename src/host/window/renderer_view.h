// The window's picture through a graphics card's renderer (SDL's GL renderer), where there is a card that
// is not a GL drawing in software.
#pragma once

#include <SDL2/SDL.h>

#include "pc/machine.h"

namespace host {

class RendererView {
 public:
  RendererView() = default;
  RendererView(const RendererView&) = delete;
  RendererView& operator=(const RendererView&) = delete;
  ~RendererView();
  // False, and nothing open, without a graphics device or where the renderer SDL gives is not one of a card.
  // any_gl (the tests' TONVEX_TEST_GPU_RENDERER): any GL SDL gives will do, one drawing on the CPU too.
  bool open(SDL_Window* window, bool any_gl = false);
  bool is_open() const { return renderer_ != nullptr; }
  // The frame in the letterbox of the renderer's output.
  void present(const pc::DisplayedFrame& frame);

 private:
  // The renderer's three steps: the frame through its palette into the source texture; that scaled up
  // by whole multiples with nearest-neighbour sampling into an intermediate texture (every pixel the same
  // size); that scaled smoothly into the letterbox (so pixels stay sharp and even at any window size).
  void upload(const pc::DisplayedFrame& frame);
  void fit_intermediate(int width, int height);
  void draw(const SDL_Rect& dest);

  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* source_ = nullptr;
  SDL_Texture* scaled_ = nullptr;
  int kx_ = 0, ky_ = 0;
};

}  // namespace host
