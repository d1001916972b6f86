// Scene 6: a picture faded to black, then a fire across the lower two thirds of the screen with a header
// and six banner slots over it, from mark 33 until mark 53. Frames are composed in back_buffer.
#include "scenes/scene6.h"

#include <cstring>

#include "scenes/fading.h"
#include "scenes/palettes.h"
#include "scenes/scenes.h"
#include "state/images.h"
#include "state/show.h"

namespace scenes {

Scene6State scene6_state;

namespace {

using gfx::kScreenWidth;
constexpr int kHeaderBytes = show::kHeaderWidth * show::kHeaderRows;
constexpr int kBannerBytes = show::kBannerWidth * show::kBannerRows;
constexpr int kSquareSize = show::kSpriteSize;
constexpr int kSquareTop = 50;
constexpr int kSquareLeft = 110;
constexpr int kFlashFrames = 8;
constexpr std::uint8_t kFlashStep = 8;  // 8 steps of 8 bring 63 down onto any target

// The music positions of the six banner slots, in slot order.
constexpr std::int32_t kSlotPositions[6] = {36, 38, 40, 48, 50, 52};

int slot_at(std::int32_t position) {
  for (int slot = 0; slot < 6; ++slot)
    if (kSlotPositions[slot] == position) return slot;
  return -1;
}

// The square image over back_buffer; its pixels of 0 are transparent, so the fire shows through. Every
// pixel is stored, the one under a 0 unchanged: a select the compiler turns into byte-wide vector blends,
// where a test and branch a pixel cost most of the overlay.
void draw_square(const std::uint8_t* image) {
  for (int y = 0; y < kSquareSize; ++y) {
    std::uint8_t* dst = gfx::back_buffer + (kSquareTop + y) * kScreenWidth + kSquareLeft;
    const std::uint8_t* src = image + y * kSquareSize;
    for (int x = 0; x < kSquareSize; ++x) dst[x] = src[x] != 0 ? src[x] : dst[x];
  }
}

// White out of nowhere, then 8 frames down onto the fire's colours. The frames show the same composed
// picture (the fire stands still) and none of them looks at ESC.
void flash(Scene6State& s) {
  prepare_fade_from_white(s.pair, fire_palette);
  for (int i = 0; i < kFlashFrames; ++i) {
    gfx::wait_vretrace();
    gfx::copy_to_screen(gfx::back_buffer);
    gfx::fade_palette_down(s.pair, kFlashStep);
  }
}

}  // namespace

void overlay_step() {
  show::music_poll();
  lay_overlay(show::MusicState.position);
}

void lay_overlay(std::int32_t position) {
  Scene6State& s = scene6_state;
  if (position == 35) {
    std::memcpy(gfx::back_buffer, show::header_image, kHeaderBytes);
    return;
  }
  const int slot = slot_at(position);
  if (slot < 0) return;
  const bool first_time = s.slot_flashed[slot] == 0;
  if (first_time) gfx::set_dac_white();
  std::memcpy(gfx::back_buffer, show::banner_images[slot], kBannerBytes);
  std::memset(gfx::back_buffer + kBannerBytes, 0, kHeaderBytes - kBannerBytes);
  draw_square(show::sprite_images[slot]);
  if (first_time) {
    flash(s);
    s.slot_flashed[slot] = 1;
  }
}

void run_scene6() {
  Scene6State& s = scene6_state;
  if (!show::music_wait(33)) return;
  gfx::copy_to_screen(show::scene6_picture);
  gfx::clear_back_buffer();
  gfx::set_palette(scene6_palette);

  if (!show::music_wait(34)) return;
  prepare_fade_out(s.pair, scene6_palette);
  // Black after the 63rd step; the 64th changes nothing.
  if (!fade_down(s.pair, 64, 1)) return;
  gfx::clear_screen();

  if (!show::music_wait(35)) return;
  gfx::set_palette(fire_palette);
  for (;;) {
    fire_step();
    overlay_step();
    gfx::wait_vretrace();
    gfx::copy_to_screen(gfx::back_buffer);
    gfx::clear_back_buffer();
    // ESC leaves the screen and the DAC as they are.
    if (show::aborted()) return;
    show::music_poll();
    if (show::MusicState.position == 53) return;
  }
}

void reset_scene6_state() { scene6_state = Scene6State{}; }

}  // namespace scenes
