// Scene 4: one picture sways sideways row by row in a travelling sine wave, from mark 20 until mark 22.
//
// The frames go straight into video memory through the machine's bus, with no retrace wait: the wave
// travels as fast as the period machine can draw, one 64,000-byte frame at the bus rate, and a frame may be
// half written while the display scans it (the tear is part of the effect as it was).
#include "scenes/scene4.h"

#include "gfx/display.h"
#include "gfx/tables.h"
#include "pc/pc.h"
#include "scenes/palettes.h"
#include "scenes/scenes.h"
#include "state/images.h"
#include "state/show.h"

namespace scenes {

Scene4State scene4_state;

namespace {
using gfx::kScreenHeight;
using gfx::kScreenWidth;
// Successive rows are 3 table steps apart: one period of the wave spans 256 / 3, about 85 rows.
constexpr int kRowStep = 3;
constexpr int kAmplitude = 25;
}  // namespace

// >> on a negative int is an arithmetic shift (C++20), so the shift is a floor, not a truncation.
int wave_shift(int table_value) { return (table_value * kAmplitude) >> 8; }

void draw_wave_frame(const std::uint8_t* image) {
  // Exactly 320 pixels into each row either way: the uncovered edge is colour 0, black.
  int shift[kScreenHeight];
  for (int r = 0; r < kScreenHeight; ++r)
    shift[r] = wave_shift(gfx::sin_table[(scene4_state.wave_phase + kRowStep * r) & 0xFF]);
  pc::vram_shifted_rows(image, shift, 0);
}

void sway_step(const std::uint8_t* image) {
  draw_wave_frame(image);
  ++scene4_state.wave_phase;
}

void run_scene4() {
  if (!show::music_wait(20)) return;
  gfx::set_palette(scene4_palette);
  for (;;) {
    sway_step(show::scene4_image);
    // ESC leaves the last frame on the screen: the clear below does not run.
    if (show::aborted()) return;
    show::music_poll();
    if (show::MusicState.position == 22) break;
  }
  gfx::clear_screen();
}

void reset_scene4_state() { scene4_state = Scene4State{}; }

}  // namespace scenes
