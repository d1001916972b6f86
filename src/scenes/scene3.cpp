// Scene 3's slot: waits for the scene's first mark and returns, so that the sequence walks in step with
// the music until the scene itself is here.
#include "main/show.h"
#include "scenes/scenes.h"

namespace scenes {

void run_scene3() {
  show::music_wait(9);
}

void reset_scene3_state() {}

}  // namespace scenes
