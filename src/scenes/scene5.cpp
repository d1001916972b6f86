// Scene 5's slot: waits for the scene's first mark and returns, so that the sequence walks in step with
// the music until the scene itself is here.
#include "main/show.h"
#include "scenes/scenes.h"

namespace scenes {

void run_scene5() {
  show::music_wait(23);
}

void reset_scene5_state() {}

}  // namespace scenes
