// Scene 3: the textured tunnel with the spinning square, from mark 9 to mark 18, then a 64-frame fade to
// black while the animation goes on. Every frame is composed in back_buffer and copied to video memory
// once the retrace has begun.
#include "scenes/fading.h"
#include "scenes/palettes.h"
#include "scenes/scene3.h"
#include "scenes/scenes.h"
#include "state/show.h"

namespace scenes {

Scene3State scene3_state;

namespace {

constexpr int kClosingFadeFrames = 64;

}  // namespace

bool animation_frame(Scene3Phase phase) {
  Scene3State& s = scene3_state;
  // 508 = 2 * 256 - 4: two texture rows back (deeper into the tunnel) and four columns on (a turn).
  s.tunnel_scroll = static_cast<std::uint16_t>(s.tunnel_scroll - 508);
  s.square_angle = static_cast<std::uint8_t>(s.square_angle + 2);
  draw_tunnel();
  draw_square();
  gfx::wait_vretrace();
  if (phase == Scene3Phase::closing_fade) gfx::fade_palette_down(s.fade, 1);
  gfx::copy_to_screen(gfx::back_buffer);
  // The main phase loops over the first 12 entries (textures 1, 2, 3); the closing fade over all 16,
  // so texture 2 shows again between 3 and 1 there.
  ++s.texture_frame;
  if (s.texture_frame == (phase == Scene3Phase::main ? 12 : 16)) s.texture_frame = 0;
  return !show::aborted();
}

void run_scene3() {
  gfx::clear_screen();
  gfx::set_palette(scene3_palette);
  if (!show::music_wait(9)) return;
  // The test is for equality: the music alone sets how many frames this phase has.
  do {
    if (!animation_frame(Scene3Phase::main)) return;
    show::music_poll();
  } while (show::MusicState.position != 18);

  prepare_fade_out(scene3_state.fade, scene3_palette);
  // 64 steps of 1 take every 6-bit value to 0; the music is not polled meanwhile.
  for (int i = 0; i < kClosingFadeFrames; ++i)
    if (!animation_frame(Scene3Phase::closing_fade)) return;
  gfx::clear_screen();
}

void reset_scene3_state() { scene3_state = Scene3State{}; }

}  // namespace scenes
