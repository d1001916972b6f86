/*
 * Runs the seven scenes' own resets in turn; a new scene's reset must be added here.
 */
#include "scenes/scenes.h"

namespace scenes {

void reset_scene_state() {
  reset_scene1_state();
  reset_scene2_state();
  reset_scene3_state();
  reset_scene4_state();
  reset_scene5_state();
  reset_scene6_state();
  reset_scene7_state();
}

}  // namespace scenes
