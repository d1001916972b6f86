// Scene 2: two still pictures, each faded in from black and out to black at the music's marks 4 to 7.
// Each picture is written to video memory once, while the DAC is black.
#include "gfx/display.h"
#include "scenes/fading.h"
#include "scenes/palettes.h"
#include "scenes/scenes.h"
#include "state/images.h"
#include "state/show.h"

namespace scenes {

namespace {

struct Scene2State {
  gfx::PalettePair palettes;  // all 0 at program start
};
Scene2State scene2;

}  // namespace

void run_scene2() {
  gfx::PalettePair& pair = scene2.palettes;
  if (!show::music_wait(4)) return;
  gfx::set_palette(pair.target_palette);  // still all 0: every entry black
  gfx::copy_to_screen(show::scene2_image_1);
  prepare_fade_in(pair, scene2_palette_1);
  if (!fade_up(pair, 64, 1)) return;

  if (!show::music_wait(5)) return;
  prepare_fade_out(pair, scene2_palette_1);
  if (!fade_down(pair, 64, 1)) return;

  if (!show::music_wait(6)) return;
  gfx::copy_to_screen(show::scene2_image_2);  // the DAC is black after the fade out
  prepare_fade_in(pair, scene2_palette_2);
  // 32 steps of 2: an odd target is met by the clamp on the last step toward it.
  if (!fade_up(pair, 32, 2)) return;

  if (!show::music_wait(7)) return;
  prepare_fade_out(pair, scene2_palette_2);
  fade_down(pair, 64, 1);
}

void reset_scene2_state() { scene2 = Scene2State{}; }

}  // namespace scenes
