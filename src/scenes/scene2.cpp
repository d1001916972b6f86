// Scene 2's slot: waits for the scene's first mark and returns, so that the sequence walks in step with
// the music until the scene itself is here.
#include "main/show.h"
#include "scenes/scenes.h"

namespace scenes {

void run_scene2() {
  show::music_wait(4);
}

void reset_scene2_state() {}

}  // namespace scenes
