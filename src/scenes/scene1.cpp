// Scene 1's slot: waits for the scene's first mark and returns, so that the sequence walks in step with
// the music until the scene itself is here.
#include "gfx/vga.h"
#include "main/show.h"
#include "scenes/scenes.h"

namespace scenes {

void run_scene1() {
  gfx::set_graphics_mode();
  show::music_wait_without_abort(1);
}

void reset_scene1_state() {}

}  // namespace scenes
