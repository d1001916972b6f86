// The seven scenes, each entered by its loader once its images are in memory.
#pragma once

namespace scenes {

void run_scene1();
void run_scene2();
void run_scene3();
void run_scene4();
void run_scene5();
void run_scene6();
void run_scene7();

// Every scene's module state back to its values at program start (for a fresh run in one process).
void reset_scene_state();
void reset_scene1_state();
void reset_scene2_state();
void reset_scene3_state();
void reset_scene4_state();
void reset_scene5_state();
void reset_scene6_state();
void reset_scene7_state();

}  // namespace scenes
