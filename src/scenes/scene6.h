// Scene 6, the fire with its banners: its state and the operations its tests and benchmark reach.
#pragma once

#include <cstdint>

#include "gfx/display.h"

namespace scenes {

constexpr int kFireColumns = 160;
constexpr int kFireRows = 100;  // row 99 is the bottom row, where the seeds fall

struct Scene6State {
  gfx::PalettePair pair;
  // One flag a banner slot, set after its flash and never cleared: a slot the music comes back to shows
  // again without a flash.
  std::uint32_t slot_flashed[6] = {};
  // Heat, cell (r, c) at r x 160 + c, plus a 101st row that nothing writes: the rise of row 98 reads one
  // row below the bottom row (and the cell after row 99's last), and zeros serve there.
  std::uint8_t fire_field[(kFireRows + 1) * kFireColumns] = {};
  // The generator is never reseeded: the fire takes the same course on every run.
  std::uint32_t random_state = 0;
};
extern Scene6State scene6_state;

// The next pseudo-random number below n (n >= 1).
std::uint16_t random_below(std::uint16_t n);

// One frame of fire: seed the bottom row, let the heat rise, draw rows 30 to 95 into back_buffer rows 60
// to 191 as 2 x 2 blocks.
void fire_step();

// Polls the music, then lays the overlay of the position it is at.
void overlay_step();
// Lays the header or the music position's banner slot over back_buffer; a slot's first appearance is
// announced by a white flash that decays into the fire's colours in 8 frames.
void lay_overlay(std::int32_t position);

}  // namespace scenes
