// Scene 7's slot: waits for the scene's first mark and returns, so that the sequence walks in step with
// the music until the scene itself is here.
#include "gfx/vga.h"
#include "main/show.h"
#include "scenes/scenes.h"

namespace scenes {

void run_scene7() {
  show::music_wait(54);
  gfx::set_text_mode();
}

void reset_scene7_state() {}

}  // namespace scenes
