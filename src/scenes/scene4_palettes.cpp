// Scene 4's palette: the text-mode colours, then one warm sepia ramp from dark red (16) to nearly white
// (254) for the swaying picture. Every component of the ramp never falls; entry 255 is black.
#include "scenes/palette_build.h"
#include "scenes/palettes.h"

namespace scenes {
namespace {

using namespace palette_build;

constexpr Palette make_palette() {
  Palette p;
  p.text_mode_colours();

  // Green and blue: straight lines between the ramp's fixed points, so both pass through every one of them
  // and never fall. Blue stays 0 up to entry 24 and rises slowest at first.
  p.lines({{16, {34, 0, 0}},
           {24, {35, 1, 0}},
           {40, {37, 6, 2}},
           {64, {39, 13, 6}},
           {100, {44, 24, 14}},
           {128, {47, 33, 20}},
           {160, {51, 42, 29}},
           {200, {56, 52, 41}},
           {230, {60, 59, 51}},
           {254, {63, 63, 59}}});

  // Red climbs by one every 8 entries from 34 at entry 16, except that level 38 holds for 9 entries (red is
  // still 39 at entry 64); it so reaches 63 at entry 249 and keeps it to the end of the ramp.
  int entry = 16;
  for (int level = 34; level <= 63; ++level) {
    const int run = level == 38 ? 9 : 8;
    for (int k = 0; k < run && entry <= 254; ++k) p.put(entry++, kRed, level);
  }
  require(entry == 255);

  p.colour(255, {0, 0, 0});
  return p;
}

constexpr Palette kPalette = make_palette();

}  // namespace

const std::uint8_t scene4_palette[768] = {TONVEX_PALETTE_BYTES(kPalette)};

}  // namespace scenes
