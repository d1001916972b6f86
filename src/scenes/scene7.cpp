// Scene 7: the close. Three pictures, the first out of white and the other two out of black, each faded
// to black, at marks 54 to 65. However it ends, at its last fade or on ESC, it leaves the display in text
// mode.
#include "gfx/display.h"
#include "gfx/vga.h"
#include "scenes/fading.h"
#include "scenes/palettes.h"
#include "scenes/scenes.h"
#include "state/images.h"
#include "state/show.h"

namespace scenes {

namespace {

struct Scene7State {
  gfx::PalettePair palettes;  // all 0 at program start
};
Scene7State scene7;

// The pictures and fades; returns early when ESC is seen. The fades do not watch the music, so a mark
// that passes during one is not seen by the next wait, which then waits for the mark to come again.
void play_scene7() {
  gfx::PalettePair& pair = scene7.palettes;
  if (!show::music_wait(54)) return;
  gfx::set_dac_white();
  gfx::copy_to_screen(show::scene7_image_1);
  prepare_fade_from_white(pair, scene7_palette_1);
  if (!fade_down(pair, 16, 4)) return;

  if (!show::music_wait(55)) return;
  prepare_fade_out(pair, scene7_palette_1);
  if (!fade_down(pair, 64, 1)) return;

  if (!show::music_wait(56)) return;
  gfx::copy_to_screen(show::scene7_image_2);  // still black
  prepare_fade_in(pair, scene7_palette_2);
  if (!fade_up(pair, 64, 1)) return;

  if (!show::music_wait(57)) return;
  prepare_fade_out(pair, scene7_palette_2);
  if (!fade_down(pair, 64, 1)) return;

  // Black from here until mark 64 (marks 58 to 63 show nothing).
  if (!show::music_wait(64)) return;
  gfx::copy_to_screen(show::scene7_image_3);
  prepare_fade_in(pair, scene7_palette_3);
  if (!fade_up(pair, 64, 1)) return;

  if (!show::music_wait(65)) return;
  prepare_fade_out(pair, scene7_palette_3);
  fade_down(pair, 64, 1);
}

}  // namespace

void run_scene7() {
  play_scene7();
  gfx::set_text_mode();
}

void reset_scene7_state() { scene7 = Scene7State{}; }

}  // namespace scenes
