#include "host/window/surface_view.h"

#include <cstdint>

namespace host {

namespace {

// A 32-bit surface format with 8-bit channels on whole bytes, as the CPU scaler writes it.
bool layout_of(const SDL_PixelFormat* f, PixelLayout& layout) {
  if (f->BytesPerPixel != 4 || f->Rloss || f->Gloss || f->Bloss) return false;
  if (f->Rshift % 8 || f->Gshift % 8 || f->Bshift % 8) return false;
  layout.red_shift = f->Rshift;
  layout.green_shift = f->Gshift;
  layout.blue_shift = f->Bshift;
  layout.fill = f->Amask;
  return true;
}

}  // namespace

bool SurfaceView::open(SDL_Window* window, std::string& reason) {
  // The window's own surface in the window system's shared memory, not a texture of a renderer's, where
  // the driver has one (X has). SDL's wayland driver has none: SDL then keeps the surface in a texture of
  // its own renderer, which it must be left free to make.
  if (std::string(SDL_GetCurrentVideoDriver()) != "wayland") SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (!surface) {
    reason = SDL_GetError();
    return false;
  }
  window_ = window;
  if (!layout_of(surface->format, layout_)) {
    // Drawn in 32-bit colour first and converted onto the window by SDL's blit.
    staging_ = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!staging_ || !layout_of(staging_->format, layout_)) {
      reason = SDL_GetError();
      return false;
    }
  }
  return true;
}

SurfaceView::~SurfaceView() {
  if (staging_) SDL_FreeSurface(staging_);
}

// The letterbox is drawn in place and only it is sent to the window system, except when the surface is
// new (a new size: its bars start black) or the window system asks for everything again.
bool SurfaceView::present(const pc::DisplayedFrame& frame, bool redraw_all) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return false;
  const Rect box = letterbox(surface->w, surface->h);
  if (box.w <= 0 || box.h <= 0) return false;
  const bool fresh = surface != drawn_on_ || surface->w != drawn_w_ || surface->h != drawn_h_;
  if (fresh) {
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    drawn_on_ = surface;
    drawn_w_ = surface->w;
    drawn_h_ = surface->h;
  }
  scaler_.resize({box.w, box.h});
  // The surface (and the staging one) keeps what was drawn on it: unless it is new, the scaler redraws
  // only the rows that changed, and only they are sent.
  bool kept = !fresh;
  SharpScaler::Rows rows;
  if (staging_) {
    if (staging_->w != box.w || staging_->h != box.h) {
      SDL_FreeSurface(staging_);
      staging_ = SDL_CreateRGBSurfaceWithFormat(0, box.w, box.h, 32, SDL_PIXELFORMAT_ARGB8888);
      if (!staging_) return false;
      kept = false;
    }
    rows = scaler_.scale(frame, layout_, static_cast<std::uint8_t*>(staging_->pixels),
                         static_cast<std::size_t>(staging_->pitch), {.kept = kept});
    SDL_Rect from{0, rows.first, box.w, rows.end - rows.first};
    SDL_Rect to{box.x, box.y + rows.first, box.w, rows.end - rows.first};
    if (rows.end > rows.first) SDL_BlitSurface(staging_, &from, surface, &to);
  } else {
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    auto* pixels = static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::size_t>(box.y) * surface->pitch +
                   static_cast<std::size_t>(box.x) * 4;
    rows = scaler_.scale(frame, layout_, pixels, static_cast<std::size_t>(surface->pitch), {.kept = kept});
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  }
  if (fresh || redraw_all) {
    SDL_UpdateWindowSurface(window_);
  } else if (rows.end > rows.first) {
    const SDL_Rect changed{box.x, box.y + rows.first, box.w, rows.end - rows.first};
    SDL_UpdateWindowSurfaceRects(window_, &changed, 1);
  }
  return true;
}

}  // namespace host
