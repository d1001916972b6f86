// Scene 4, the sine-wave sway: its state and the frame operations its tests and benchmark reach.
#pragma once

#include <cstdint>

namespace scenes {

struct Scene4State {
  // The wave's phase: one step a drawn frame, wrapping from 255 to 0. The show never resets it; the scene
  // runs once a program run, so its first frame uses phase 0.
  std::uint8_t wave_phase = 0;
};
extern Scene4State scene4_state;

// A row's sideways shift in pixels for a sine table value: (value x 25) shifted arithmetically right by 8,
// the floor of value x 25 / 256. From -25 (value -256) to 24 (value 255); -1 to -10 give -1, not 0.
int wave_shift(int table_value);

// One frame of the wave from a 320 x 200 image, straight into video memory at the current wave_phase.
void draw_wave_frame(const std::uint8_t* image);

// One pass of the sway: draw a frame, then advance the phase.
void sway_step(const std::uint8_t* image);

}  // namespace scenes
