// Scene 1: the show opens. Graphics mode, then at the first three marks: picture 1 faded in from black,
// a white flash out of which picture 2 emerges, and picture 2 faded out to black. Each picture goes to
// video memory once, while the DAC makes it invisible; from then on only the DAC changes.
#include "gfx/display.h"
#include "gfx/vga.h"
#include "scenes/fading.h"
#include "scenes/palettes.h"
#include "scenes/scenes.h"
#include "state/images.h"
#include "state/show.h"

namespace scenes {

namespace {

struct Scene1State {
  gfx::PalettePair palettes;  // all 0 at program start
};
Scene1State scene1;

}  // namespace

void run_scene1() {
  gfx::PalettePair& pair = scene1.palettes;
  gfx::set_graphics_mode();
  // The show's first wait does not look at ESC: an early ESC is seen only after the first fade step.
  show::music_wait_without_abort(1);
  gfx::set_palette(pair.target_palette);  // still all 0: every entry black
  gfx::copy_to_screen(show::scene1_image_1);
  prepare_fade_in(pair, scene1_palette_1);
  if (!fade_up(pair, 64, 1)) return;

  if (!show::music_wait(2)) return;
  gfx::set_dac_white();
  gfx::copy_to_screen(show::scene1_image_2);
  prepare_fade_from_white(pair, scene1_palette_2);
  // 16 steps of 4 cover the largest distance, 63; the clamp at 0 and at the target does the rest.
  if (!fade_down(pair, 16, 4)) return;

  if (!show::music_wait(3)) return;
  prepare_fade_out(pair, scene1_palette_2);
  fade_down(pair, 64, 1);
}

void reset_scene1_state() { scene1 = Scene1State{}; }

}  // namespace scenes
