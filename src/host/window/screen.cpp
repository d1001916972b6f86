#include "host/window/screen.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "host/sharp_scaler.h"
#include "host/window/window_manager.h"

namespace host {

namespace {

// A graphics device the kernel knows of. Without one, any GL here draws in software; asking SDL for a
// renderer would only load a software GL (tens of megabytes) to find that out.
bool has_graphics_device() {
  std::error_code ec;
  if (std::filesystem::exists("/dev/nvidiactl", ec)) return true;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("card", 0) == 0 || name.rfind("renderD", 0) == 0) return true;
  }
  return false;
}

// The GL implementations that rasterise on the CPU.
bool is_software_gl(const char* name) {
  if (!name) return true;
  const std::string n = name;
  for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer", "software"})
    if (n.find(soft) != std::string::npos) return true;
  return false;
}

bool is_hardware(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !(info.flags & SDL_RENDERER_ACCELERATED)) return false;
  const std::string name = info.name;
  if (name.rfind("opengl", 0) != 0) return false;  // on Linux SDL's accelerated renderers are its GL ones
  using GetString = const unsigned char* (*)(unsigned int);
  auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  constexpr unsigned int kGlRenderer = 0x1F01;
  return get_string && !is_software_gl(reinterpret_cast<const char*>(get_string(kGlRenderer)));
}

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

bool Screen::open(std::string& reason) {
  window_ = SDL_CreateWindow("Tonvex", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kStartWidth, kStartHeight,
                             SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) {
    reason = SDL_GetError();
    return false;
  }
  if (has_graphics_device() && open_accelerated_renderer()) return true;
  return open_surface(reason);
}

bool Screen::open_accelerated_renderer() {
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
  if (renderer_ && is_hardware(renderer_)) {
    source_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, pc::kScreenWidth,
                                pc::kScreenHeight);
    if (source_) {
      SDL_SetTextureScaleMode(source_, SDL_ScaleModeNearest);
      return true;
    }
  }
  if (renderer_) SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
  return false;
}

bool Screen::open_surface(std::string& reason) {
  if (x11_.open(window_)) {
    SDL_AddEventWatch(&Screen::watch_window, this);
    return true;
  }
  // The window's own surface in the window system's shared memory, not a texture of a renderer's.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) {
    reason = SDL_GetError();
    return false;
  }
  if (!layout_of(surface->format, layout_)) {
    // Drawn in 32-bit colour first and converted onto the window by SDL's blit.
    staging_ = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!staging_ || !layout_of(staging_->format, layout_)) {
      reason = SDL_GetError();
      return false;
    }
  }
  SDL_AddEventWatch(&Screen::watch_window, this);
  return true;
}

int SDLCALL Screen::watch_window(void* self, SDL_Event* event) {
  auto* screen = static_cast<Screen*>(self);
  if (event->type != SDL_WINDOWEVENT || event->window.windowID != SDL_GetWindowID(screen->window_)) return 0;
  if (event->window.event == SDL_WINDOWEVENT_EXPOSED) screen->exposed_ = true;
  // SDL makes a new surface after a change of size, even back to the same size: its pixels are not ours.
  if (event->window.event == SDL_WINDOWEVENT_SIZE_CHANGED) screen->drawn_on_ = nullptr;
  return 0;
}

Screen::~Screen() {
  if (!renderer_ && window_) SDL_DelEventWatch(&Screen::watch_window, this);
  if (staging_) SDL_FreeSurface(staging_);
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

void Screen::set_size(int width, int height) { SDL_SetWindowSize(window_, width, height); }

void Screen::toggle_fullscreen() {
  if (covering_ || !has_window_manager(window_)) {
    toggle_covering();
    return;
  }
  const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

// With nobody to arbitrate, moving and resizing take effect at once, and SDL's idea of the size is the
// window's own.
void Screen::toggle_covering() {
  if (covering_) {
    SDL_SetWindowBordered(window_, SDL_TRUE);
    SDL_SetWindowSize(window_, before_covering_.w, before_covering_.h);
    SDL_SetWindowPosition(window_, before_covering_.x, before_covering_.y);
    covering_ = false;
    return;
  }
  SDL_Rect display;
  if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window_), 0), &display) != 0) return;
  SDL_GetWindowPosition(window_, &before_covering_.x, &before_covering_.y);
  SDL_GetWindowSize(window_, &before_covering_.w, &before_covering_.h);
  SDL_SetWindowBordered(window_, SDL_FALSE);
  SDL_SetWindowPosition(window_, display.x, display.y);
  SDL_SetWindowSize(window_, display.w, display.h);
  SDL_RaiseWindow(window_);
  covering_ = true;
}

Rect Screen::picture() const {
  int w = 0, h = 0;
  SDL_GetWindowSizeInPixels(window_, &w, &h);
  return letterbox(w, h);
}

void Screen::present(const pc::DisplayedFrame& frame) {
  if (!renderer_) {
    present_on_surface(frame);
    return;
  }
  upload(frame);
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  const Rect box = letterbox(w, h);
  fit_intermediate(box.w, box.h);
  draw(SDL_Rect{box.x, box.y, box.w, box.h});
}

// The letterbox is drawn in place and only it is sent to the window system, except when the surface is
// new (a new size: its bars start black) or the window system asks for everything again.
void Screen::present_on_surface(const pc::DisplayedFrame& frame) {
  if (x11_.is_open()) {  // on X: the rows that repeat are sent once
    x11_.present(frame, exposed_);
    exposed_ = false;
    return;
  }
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return;
  const Rect box = letterbox(surface->w, surface->h);
  if (box.w <= 0 || box.h <= 0) return;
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
      if (!staging_) return;
      kept = false;
    }
    rows = scaler_.scale(frame, layout_, static_cast<std::uint8_t*>(staging_->pixels),
                         static_cast<std::size_t>(staging_->pitch), {.kept = kept});
    SDL_Rect from{0, rows.first, box.w, rows.end - rows.first};
    SDL_Rect to{box.x, box.y + rows.first, box.w, rows.end - rows.first};
    if (rows.end > rows.first) SDL_BlitSurface(staging_, &from, surface, &to);
  } else {
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    auto* pixels = static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::size_t>(box.y) * surface->pitch +
                   static_cast<std::size_t>(box.x) * 4;
    rows = scaler_.scale(frame, layout_, pixels, static_cast<std::size_t>(surface->pitch), {.kept = kept});
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  }
  if (fresh || exposed_) {
    SDL_UpdateWindowSurface(window_);
  } else if (rows.end > rows.first) {
    const SDL_Rect changed{box.x, box.y + rows.first, box.w, rows.end - rows.first};
    SDL_UpdateWindowSurfaceRects(window_, &changed, 1);
  }
  exposed_ = false;
}

void Screen::upload(const pc::DisplayedFrame& frame) {
  void* pixels;
  int pitch;
  if (SDL_LockTexture(source_, nullptr, &pixels, &pitch) != 0) return;
  // The recorder's colours, so that the window and a recording show the same picture; the texture is
  // ARGB8888, the default layout.
  const std::array<std::uint32_t, 256> colours = layout_pixels(rgb_palette(frame.dac.data()), PixelLayout{});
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
