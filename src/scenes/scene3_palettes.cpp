// Scene 3's palette: the tunnel's dark red to yellow ramp (entry 0, a cleared screen, is its darkest red),
// then the emblem's whites, greys, blues and oranges. Entry 255 stays black.
#include "scenes/palette_build.h"
#include "scenes/palettes.h"

namespace scenes {
namespace {

using namespace palette_build;

// Covers entries 0 to 255 in ascending ranges with no gap or overlap. Both ends of a range are
// inclusive, so a list needs last - first + 1 values: 99 to 111 takes 13. Moving a boundary means
// changing the neighbouring range too.
constexpr Palette make_palette() {
  Palette p;

  // 0..95: dark red through orange to yellow.
  p.component(0, 95, kRed, {18, 18, 19, 19, 20, 20, 20, 21, 21, 22, 22, 23, 23, 24, 24, 25, 25, 26, 26, 27,
                            27, 28, 28, 29, 29, 29, 30, 30, 31, 31, 32, 32, 33, 33, 34, 34, 35, 35, 36, 36,
                            37, 37, 38, 38, 38, 39, 39, 40, 40, 41, 41, 42, 42, 43, 43, 44, 44, 45, 45, 46,
                            46, 47, 47, 47, 48, 48, 49, 49, 50, 50, 51, 51, 52, 52, 53, 53, 54, 54, 55, 55,
                            56, 56, 56, 57, 57, 58, 58, 59, 59, 60, 60, 61, 61, 62, 62, 63});
  // Green stays 0 through entry 6 and trails red until both reach 63 at entry 95: entry 48 is {40,
  // 20, 0}, an orange, and entry 95 pure yellow.
  p.component(0, 95, kGreen, {0,  0,  0,  0,  0,  0,  0,  1,  1,  1,  1,  1,  2,  2,  2,  3,  3,  3,  4,  4,
                              5,  5,  5,  6,  6,  7,  7,  8,  8,  9,  9,  10, 10, 11, 11, 12, 12, 13, 13, 14,
                              15, 15, 16, 16, 17, 18, 18, 19, 20, 20, 21, 22, 23, 23, 24, 25, 25, 26, 27, 28,
                              29, 29, 30, 31, 32, 33, 34, 35, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46,
                              47, 47, 48, 50, 50, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 63});
  p.component_fill(0, 95, kBlue, 0);

  p.fill(96, 98, {63, 63, 63});
  p.greys(99, 111, {24, 25, 25, 25, 25, 26, 26, 26, 26, 27, 27, 27, 27});

  // 112..121: blue, darkening.
  p.component(112, 121, kRed, {16, 13, 10, 8, 6, 4, 2, 1, 0, 0});
  p.component(112, 121, kGreen, {20, 19, 19, 19, 18, 18, 17, 17, 16, 15});
  // Blue drops from 58 to 23 while green loses only 5 and red is gone by entry 120.
  p.component(112, 121, kBlue, {58, 54, 50, 46, 42, 38, 34, 30, 27, 23});

  p.greys(122, 127, {30, 30, 31, 31, 31, 31});

  // 128..138: dark red to brown-orange.
  p.component(128, 138, kRed, {14, 16, 18, 21, 23, 26, 28, 30, 33, 35, 38});
  p.component(128, 138, kGreen, {0, 0, 1, 1, 2, 4, 5, 7, 9, 11, 14});
  p.component_fill(128, 138, kBlue, 0);

  p.fill(139, 143, {63, 63, 63});

  // 144..153: orange, darkening.
  p.component(144, 153, kRed, {62, 59, 57, 54, 51, 49, 46, 44, 41, 39});
  p.component(144, 153, kGreen, {33, 30, 27, 25, 22, 20, 18, 16, 14, 12});
  p.component(144, 153, kBlue, {5, 4, 3, 2, 2, 1, 1, 0, 0, 0});

  // Stops at 254 because 255 is set apart as black.
  p.fill(154, 254, {63, 63, 63});
  p.colour(255, {0, 0, 0});
  return p;
}

// A constexpr variable must be computed during compilation, so the palette costs no work at run
// time.
constexpr Palette kPalette = make_palette();

}  // namespace

// 256 entries of three components make the 768 bytes.
const std::uint8_t scene3_palette[768] = {TONVEX_PALETTE_BYTES(kPalette)};

}  // namespace scenes
