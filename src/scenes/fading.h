// The fades as the fading scenes run them: fill the scene's palette pair, then a number of frames, each a
// retrace wait, one fade step and the abort test.
#pragma once

#include <cstdint>

#include "gfx/display.h"

namespace scenes {

// From black to the palette: target = the palette, work = 0.
void prepare_fade_in(gfx::PalettePair& pair, const std::uint8_t* palette);
// From the palette to black: work = the palette, target = 0.
void prepare_fade_out(gfx::PalettePair& pair, const std::uint8_t* palette);
// From white to the palette: work = 63, target = the palette.
void prepare_fade_from_white(gfx::PalettePair& pair, const std::uint8_t* palette);

// `frames` times: wait_vretrace (the plain form), one fade step of `step`, then the abort test. Returns
// false as soon as the test finds abort_requested set, with the remaining steps not run.
bool fade_up(gfx::PalettePair& pair, int frames, std::uint8_t step);
bool fade_down(gfx::PalettePair& pair, int frames, std::uint8_t step);

}  // namespace scenes
