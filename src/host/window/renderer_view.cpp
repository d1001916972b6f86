/*
 * Shows frames through an SDL renderer, and opens only if that renderer is an accelerated OpenGL
 * one, by default on real graphics hardware. Each frame is converted to colours in a streaming
 * texture, enlarged by whole factors into an intermediate texture, then scaled to its letterboxed
 * place in the window. A successful open must come before the first present, since presenting uses
 * the renderer and the source texture unchecked.
 */
#include "host/window/renderer_view.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include "host/image.h"

namespace host {

namespace {

// Looks for device nodes before any renderer is made. With the error code passed, a missing
// /dev/dri gives an empty loop and so false, not an exception.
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
  // No name counts as software, so a driver that cannot be identified is refused.
  if (!name) return true;
  const std::string n = name;
  for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer", "software"})
    if (n.find(soft) != std::string::npos) return true;
  return false;
}

bool is_hardware(SDL_Renderer* renderer, bool any_gl) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !(info.flags & SDL_RENDERER_ACCELERATED)) return false;
  const std::string name = info.name;
  if (name.rfind("opengl", 0) != 0) return false;  // on Linux SDL's accelerated renderers are its GL ones
  // any_gl waives only the check for CPU rasterisers; the renderer must still be accelerated and
  // OpenGL.
  if (any_gl) return true;
  using GetString = const unsigned char* (*)(unsigned int);
  auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  constexpr unsigned int kGlRenderer = 0x1F01;
  return get_string && !is_software_gl(reinterpret_cast<const char*>(get_string(kGlRenderer)));
}

}  // namespace

bool RendererView::open(SDL_Window* window, bool any_gl) {
  if (!any_gl && !has_graphics_device()) return false;
  renderer_ = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
  if (renderer_ && is_hardware(renderer_, any_gl)) {
    source_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, pc::kScreenWidth,
                                pc::kScreenHeight);
    if (source_) {
      SDL_SetTextureScaleMode(source_, SDL_ScaleModeNearest);
      return true;
    }
  }
  // Reached when the renderer could not be made, was refused, or gave no texture. The pointer is
  // cleared so that the destructor does not destroy it a second time.
  if (renderer_) SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
  return false;
}

RendererView::~RendererView() {
  // Textures go before the renderer: destroying the renderer frees its textures too, and their
  // pointers would then be stale.
  if (scaled_) SDL_DestroyTexture(scaled_);
  if (source_) SDL_DestroyTexture(source_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
}

void RendererView::present(const pc::DisplayedFrame& frame) {
  upload(frame);
  int w = 0, h = 0;
  // The size is read for each frame, so a resized window is followed without any event handling
  // here.
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  const Rect box = letterbox(w, h);
  fit_intermediate(box.w, box.h);
  draw(SDL_Rect{box.x, box.y, box.w, box.h});
}

void RendererView::upload(const pc::DisplayedFrame& frame) {
  void* pixels;
  int pitch;
  // If the lock fails the texture is left as it was, and present goes on to draw it.
  if (SDL_LockTexture(source_, nullptr, &pixels, &pitch) != 0) return;
  // The recorder's colours, so that the window and a recording show the same picture; the texture is
  // ARGB8888, the default layout.
  const std::array<std::uint32_t, 256> colours = layout_pixels(rgb_palette(frame.dac.data()), PixelLayout{});
  for (int y = 0; y < pc::kScreenHeight; ++y) {
    // pitch is in bytes and may exceed the width of the pixels, so the row is found in bytes
    // before the cast.
    Uint32* row = reinterpret_cast<Uint32*>(static_cast<std::uint8_t*>(pixels) + y * pitch);
    const std::uint8_t* src = frame.vram.data() + y * pc::kScreenWidth;
    for (int x = 0; x < pc::kScreenWidth; ++x) row[x] = colours[src[x]];
  }
  SDL_UnlockTexture(source_);
}

void RendererView::fit_intermediate(int width, int height) {
  const int kx = sharp_factor(width, pc::kScreenWidth), ky = sharp_factor(height, pc::kScreenHeight);
  // A resize that leaves both factors alone keeps the texture. If making it failed, scaled_ is
  // null and the next frame tries again.
  if (scaled_ && kx == kx_ && ky == ky_) return;
  if (scaled_) SDL_DestroyTexture(scaled_);
  scaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, pc::kScreenWidth * kx,
                              pc::kScreenHeight * ky);
  if (scaled_) SDL_SetTextureScaleMode(scaled_, SDL_ScaleModeLinear);
  kx_ = kx;
  ky_ = ky;
}

void RendererView::draw(const SDL_Rect& dest) {
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  if (scaled_ && SDL_SetRenderTarget(renderer_, scaled_) == 0) {
    SDL_RenderCopy(renderer_, source_, nullptr, nullptr);
    // The target must be the window again before the clear, which would otherwise wipe the
    // enlarged picture; the clear also paints the black bars around dest.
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
