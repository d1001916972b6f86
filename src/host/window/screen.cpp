#include "host/window/screen.h"

#include <cstdint>

#include "host/image.h"

namespace host {

bool Screen::open(std::string& reason) {
  window_ = SDL_CreateWindow("Tonvex", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kStartWidth, kStartHeight,
                             SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) {
    reason = SDL_GetError();
    return false;
  }
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
  if (!renderer_) {
    reason = SDL_GetError();
    return false;
  }
  source_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, pc::kScreenWidth,
                              pc::kScreenHeight);
  if (!source_) {
    reason = SDL_GetError();
    return false;
  }
  SDL_SetTextureScaleMode(source_, SDL_ScaleModeNearest);
  return true;
}

Screen::~Screen() {
  if (scaled_) SDL_DestroyTexture(scaled_);
  if (source_) SDL_DestroyTexture(source_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
}

void Screen::show(bool visible) {
  if (visible) {
    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);
  } else {
    SDL_HideWindow(window_);
  }
}

void Screen::toggle_fullscreen() {
  const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void Screen::present(const pc::DisplayedFrame& frame) {
  upload(frame);
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  const Rect box = letterbox(w, h);
  fit_intermediate(box.w, box.h);
  draw(SDL_Rect{box.x, box.y, box.w, box.h});
}

void Screen::upload(const pc::DisplayedFrame& frame) {
  void* pixels;
  int pitch;
  if (SDL_LockTexture(source_, nullptr, &pixels, &pitch) != 0) return;
  // The recorder's colours, so that the window and a recording show the same picture.
  const RgbPalette p = rgb_palette(frame.dac.data());
  Uint32 colours[256];
  for (int i = 0; i < 256; ++i)
    colours[i] = 0xFF000000u | Uint32{p[i][0]} << 16 | Uint32{p[i][1]} << 8 | Uint32{p[i][2]};
  for (int y = 0; y < pc::kScreenHeight; ++y) {
    Uint32* row = reinterpret_cast<Uint32*>(static_cast<std::uint8_t*>(pixels) + y * pitch);
    const std::uint8_t* src = frame.vram.data() + y * pc::kScreenWidth;
    for (int x = 0; x < pc::kScreenWidth; ++x) row[x] = colours[src[x]];
  }
  SDL_UnlockTexture(source_);
}

void Screen::fit_intermediate(int width, int height) {
  const int kx = sharp_factor(width, pc::kScreenWidth), ky = sharp_factor(height, pc::kScreenHeight);
  if (scaled_ && kx == kx_ && ky == ky_) return;
  if (scaled_) SDL_DestroyTexture(scaled_);
  scaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, pc::kScreenWidth * kx,
                              pc::kScreenHeight * ky);
  if (scaled_) SDL_SetTextureScaleMode(scaled_, SDL_ScaleModeLinear);
  kx_ = kx;
  ky_ = ky;
}

void Screen::draw(const SDL_Rect& dest) {
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  if (scaled_ && SDL_SetRenderTarget(renderer_, scaled_) == 0) {
    SDL_RenderCopy(renderer_, source_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, scaled_, nullptr, &dest);
  } else {
    // No render targets: one nearest-neighbour step, still letterboxed.
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, source_, nullptr, &dest);
  }
  SDL_RenderPresent(renderer_);
}

}  // namespace host
