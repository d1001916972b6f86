// Scene 1's two picture palettes. Both share entries 1 to 10 and the blue-ordered backdrop colours of 118
// to 254; entries 11 to 117 belong to each picture: reds and oranges for the group's name, near-greys and a
// few warm accents for the title.
//
// Ranges for drawing:
//   both   118..254  backdrop, blue never falling: 118..121 green to yellow, then one path yellow (121) ->
//                    green (150) -> dark teal (180) -> deep navy (205) -> indigo (230) -> pink (253), and a
//                    cyan highlight at 254
//   1       15..66   crimson, dark to bright (metal body)
//   1       67..117  red-orange, dark to bright (metal rims and highlights)
//   2       15..55   cool grey, dark to light
//   2       56..95   warm grey, dark to light
//   2       97..117  red to golden yellow accents (96 is a lone dark red)
#include "scenes/palette_build.h"
#include "scenes/palettes.h"

namespace scenes {
namespace {

using palette_build::Palette;

constexpr void shared_entries(Palette& p) {
  p.colour(0, {0, 0, 0});
  p.colours(1, 10, {{38, 20, 46}, {50, 20, 46}, {62, 20, 46}, {22, 24, 46}, {12, 28, 46}, {40, 30, 46},
                    {24, 34, 46}, {38, 40, 46}, {0, 46, 46}, {24, 14, 46}});
  p.colours(118, 121, {{14, 50, 16}, {26, 50, 16}, {38, 50, 16}, {50, 50, 16}});
  // Every knot's blue is at least the one before it, and a straight line between two knots never turns
  // back, so blue never falls across the block.
  p.lines({{121, {50, 50, 16}},
           {150, {24, 40, 22}},
           {180, {4, 18, 30}},
           {205, {2, 6, 38}},
           {230, {24, 12, 44}},
           {253, {56, 28, 48}}});
  p.colour(254, {24, 58, 48});
  p.colour(255, {0, 0, 0});
}

constexpr Palette make_palette_1() {
  Palette p;
  shared_entries(p);
  p.colours(11, 14, {{48, 3, 3}, {46, 3, 3}, {32, 3, 3}, {30, 3, 3}});
  p.line(15, 66, {3, 0, 0}, {62, 4, 7});
  p.line(67, 117, {4, 1, 0}, {62, 14, 0});
  return p;
}

constexpr Palette make_palette_2() {
  Palette p;
  shared_entries(p);
  p.colours(11, 14, {{27, 28, 28}, {23, 24, 24}, {25, 26, 26}, {22, 23, 23}});
  p.line(15, 55, {0, 1, 2}, {34, 35, 36});
  p.line(56, 95, {2, 1, 0}, {36, 35, 34});
  p.colour(96, {36, 0, 16});
  p.line(97, 117, {48, 0, 16}, {62, 48, 16});
  return p;
}

constexpr Palette kPalette1 = make_palette_1();
constexpr Palette kPalette2 = make_palette_2();

}  // namespace

const std::uint8_t scene1_palette_1[768] = {TONVEX_PALETTE_BYTES(kPalette1)};
const std::uint8_t scene1_palette_2[768] = {TONVEX_PALETTE_BYTES(kPalette2)};

}  // namespace scenes
