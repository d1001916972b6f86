/*
 * Fills a palette pair with its start and target, then steps it once per retrace. A prepare
 * function must run before fade_up or fade_down on the same pair, since the steps work on what it
 * left there.
 */
#include "scenes/fading.h"

#include "state/show.h"

namespace scenes {

namespace {

void fill_pair(gfx::PalettePair& pair, const std::uint8_t* work, std::uint8_t work_value,
               const std::uint8_t* target, std::uint8_t target_value) {
  // A null source means its constant fills the whole palette: a fade from white passes null and 63
  // for work.
  for (int i = 0; i < gfx::kPaletteBytes; ++i) {
    pair.target_palette[i] = target ? target[i] : target_value;
    pair.work_palette[i] = work ? work[i] : work_value;
  }
}

}  // namespace

void prepare_fade_in(gfx::PalettePair& pair, const std::uint8_t* palette) { fill_pair(pair, nullptr, 0, palette, 0); }

void prepare_fade_out(gfx::PalettePair& pair, const std::uint8_t* palette) { fill_pair(pair, palette, 0, nullptr, 0); }

void prepare_fade_from_white(gfx::PalettePair& pair, const std::uint8_t* palette) {
  fill_pair(pair, nullptr, 63, palette, 0);
}

bool fade_up(gfx::PalettePair& pair, int frames, std::uint8_t step) {
  // The abort test follows the step, so one step runs even if the abort was already requested.
  for (int f = 0; f < frames; ++f) {
    gfx::wait_vretrace();
    gfx::fade_palette_up(pair, step);
    if (show::aborted()) return false;
  }
  return true;
}

bool fade_down(gfx::PalettePair& pair, int frames, std::uint8_t step) {
  for (int f = 0; f < frames; ++f) {
    gfx::wait_vretrace();
    gfx::fade_palette_down(pair, step);
    if (show::aborted()) return false;
  }
  return true;
}

}  // namespace scenes
