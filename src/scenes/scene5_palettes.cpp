// Scene 5's palette: a general painting palette of ramps for the flip-book. Each ramp between its first
// and last colour is a straight line, fractions dropped (flesh to brown bends through two more points), so
// its steps are even and each component moves one way only.
//
// Ramps (entries): 16..31 grey, 32..47 red, 48..55 pale red, 56..63 orange to brown, 64..71 pale yellow,
// 72..79 dark yellow to olive, 80..87 yellow-green, 88..95 pale green, 96..111 green, 112..119 pale cyan,
// 120..127 cyan, 128..135 sky blue, 136..143 pale blue, 144..159 blue, 160..175 violet, 176..183 pale
// magenta, 184..191 magenta, 192..223 flesh to dark brown, 224..231 black, 232..254 a hue circle, 255 white.
#include "scenes/palette_build.h"
#include "scenes/palettes.h"

namespace scenes {
namespace {

using namespace palette_build;

constexpr Palette make_palette() {
  Palette p;
  p.text_mode_colours();
  p.line(16, 31, {59, 59, 59}, {8, 8, 8});
  p.colours(32, 47, {{63, 0, 0}, {59, 0, 0}, {56, 0, 0}, {53, 0, 0}, {50, 0, 0}, {47, 0, 0}, {44, 0, 0},
                     {41, 0, 0}, {38, 0, 0}, {34, 0, 0}, {31, 0, 0}, {28, 0, 0}, {25, 0, 0}, {22, 0, 0},
                     {19, 0, 0}, {16, 0, 0}});
  p.line(48, 55, {63, 54, 54}, {63, 0, 0});
  p.line(56, 63, {63, 42, 23}, {39, 19, 0});
  p.line(64, 71, {63, 63, 54}, {63, 61, 0});
  p.line(72, 79, {57, 54, 0}, {16, 16, 0});
  p.line(80, 87, {52, 63, 23}, {24, 39, 0});
  p.line(88, 95, {54, 63, 54}, {0, 63, 0});
  p.line(96, 111, {0, 63, 0}, {1, 16, 0});
  p.line(112, 119, {54, 63, 63}, {0, 63, 63});
  p.line(120, 127, {0, 57, 57}, {0, 16, 16});
  p.line(128, 135, {23, 47, 63}, {0, 23, 39});
  p.line(136, 143, {54, 54, 63}, {0, 1, 63});
  p.line(144, 159, {0, 0, 63}, {0, 0, 16});
  p.line(160, 175, {60, 54, 63}, {10, 0, 16});
  p.line(176, 183, {63, 54, 63}, {63, 0, 63});
  p.line(184, 191, {56, 0, 57}, {16, 0, 16});
  // Flesh to dark brown bends through a tan and a warm brown, where one straight line would pass through
  // dull khaki; each component still only falls.
  p.lines({{192, {63, 58, 55}}, {200, {58, 46, 38}}, {210, {42, 28, 17}}, {223, {10, 8, 3}}});
  p.fill(224, 231, {0, 0, 0});
  p.colours(232, 254, {{49, 10, 10}, {49, 19, 10}, {49, 29, 10}, {49, 39, 10}, {49, 49, 10}, {39, 49, 10},
                       {29, 49, 10}, {19, 49, 10}, {10, 49, 12}, {10, 49, 23}, {10, 49, 34}, {10, 49, 45},
                       {10, 42, 49}, {10, 31, 49}, {10, 20, 49}, {11, 10, 49}, {22, 10, 49}, {33, 10, 49},
                       {44, 10, 49}, {49, 10, 43}, {49, 10, 32}, {49, 10, 21}, {49, 10, 10}});
  p.colour(255, {63, 63, 63});
  return p;
}

constexpr Palette kPalette = make_palette();

}  // namespace

const std::uint8_t scene5_palette[768] = {TONVEX_PALETTE_BYTES(kPalette)};

}  // namespace scenes
