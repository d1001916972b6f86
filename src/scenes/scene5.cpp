// Scene 5: a flip-book of sixteen pictures, one every 8 displayed frames, from mark 23 until mark 32.
#include "scenes/scene5.h"

#include "gfx/display.h"
#include "scenes/palettes.h"
#include "scenes/scenes.h"
#include "state/images.h"
#include "state/show.h"

namespace scenes {

Scene5State scene5_state;

namespace {
constexpr int kFramesPerPicture = 8;
}  // namespace

void flipbook_step() {
  gfx::copy_to_screen(show::scene5_images[flipbook_sequence[scene5_state.flipbook_index]]);
  if (++scene5_state.flipbook_index == kFlipbookLength) scene5_state.flipbook_index = 0;
}

void run_scene5() {
  if (!show::music_wait(23)) return;
  gfx::set_palette(scene5_palette);
  for (;;) {
    // This scene's wait returns only at the start of a new retrace, so eight calls are eight displayed
    // frames and each copy starts as a retrace begins.
    for (int i = 0; i < kFramesPerPicture; ++i) gfx::wait_vretrace(gfx::RetraceWait::new_retrace);
    flipbook_step();
    // ESC and the music are looked at only after a copy: a change during the wait shows one picture later.
    if (show::aborted()) return;
    show::music_poll();
    if (show::MusicState.position == 32) return;
  }
}

void reset_scene5_state() { scene5_state = Scene5State{}; }

}  // namespace scenes
