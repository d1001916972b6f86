// Scene 2's two picture palettes: shaded ramps that end in white for the first still, a deep blue night
// ramp for the second. Both start with the text-mode colours and keep entry 255 black.
#include "scenes/palette_build.h"
#include "scenes/palettes.h"

namespace scenes {
namespace {

using namespace palette_build;

constexpr Palette make_palette_1() {
  Palette p;
  p.text_mode_colours();
  // 16..31: greys falling in a straight line from 59 to 8, fractions dropped.
  p.line(16, 31, {59, 59, 59}, {8, 8, 8});

  // 32..47: red 62, green one more at each entry from 44.
  p.line(32, 47, {62, 44, 0}, {62, 59, 0});
  p.component(32, 47, kBlue, {27, 29, 30, 32, 34, 36, 38, 40, 42, 43, 45, 47, 49, 51, 53, 55});

  // 48..79: brown to white.
  p.component(48, 79, kRed, {23, 24, 25, 26, 28, 29, 30, 32, 33, 34, 36, 37, 38, 39, 41, 42,
                             43, 45, 46, 47, 48, 50, 51, 52, 54, 55, 56, 57, 59, 60, 61, 63});
  p.component(48, 79, kGreen, {9,  10, 11, 12, 13, 14, 15, 17, 18, 19, 21, 22, 24, 26, 27, 29,
                               31, 32, 34, 36, 38, 40, 42, 44, 46, 48, 51, 53, 55, 58, 60, 63});
  p.component(48, 79, kBlue, {0,  0,  1,  1,  2,  4,  5,  6,  7,  9,  10, 12, 14, 16, 17, 19,
                              22, 24, 26, 28, 31, 33, 36, 38, 41, 44, 47, 50, 53, 56, 59, 63});

  // 80..111: blue to white, red and green equal.
  const std::initializer_list<int> blue_white_rg = {0,  0,  1,  2,  3,  4,  6,  7,  9,  10, 12,
                                                        14, 16, 17, 19, 21, 23, 25, 28, 30, 32, 35,
                                                        37, 40, 42, 45, 48, 50, 53, 56, 59, 63};
  p.component(80, 111, kRed, blue_white_rg);
  p.component(80, 111, kGreen, blue_white_rg);
  p.component(80, 111, kBlue, {30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 45, 46,
                               47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 62, 63});

  // 112..127: orange to white.
  p.component(112, 127, kRed, {44, 45, 46, 47, 49, 50, 51, 52, 54, 55, 56, 58, 59, 60, 61, 63});
  p.component(112, 127, kGreen, {8, 10, 13, 16, 19, 22, 26, 29, 33, 37, 41, 45, 49, 53, 58, 63});
  p.component(112, 127, kBlue, {0, 2, 5, 8, 12, 16, 20, 24, 28, 32, 37, 42, 47, 52, 57, 63});

  // 128..143: violet to white.
  p.component(128, 143, kRed, {56, 56, 57, 57, 57, 58, 58, 59, 59, 60, 60, 61, 61, 62, 62, 63});
  p.component(128, 143, kGreen, {33, 35, 37, 39, 41, 43, 45, 47, 48, 50, 52, 54, 56, 58, 60, 63});
  p.component_fill(128, 143, kBlue, 63);

  // 144..157: pale blue-grey to near white.
  p.component(144, 157, kRed, {42, 43, 44, 45, 46, 48, 49, 50, 52, 53, 55, 56, 57, 59});
  p.component(144, 157, kGreen, {48, 49, 50, 50, 51, 52, 53, 54, 55, 57, 58, 58, 60, 61});
  p.component(144, 157, kBlue, {53, 53, 54, 55, 56, 56, 57, 58, 59, 60, 60, 61, 62, 63});

  p.fill(158, 159, {63, 63, 63});
  p.copy(160, 175, 128);
  p.fill(176, 254, {63, 63, 63});
  p.colour(255, {0, 0, 0});
  return p;
}

constexpr Palette make_palette_2() {
  Palette p;
  p.text_mode_colours();

  // 16..63: dark blue to white, red and green equal.
  const std::initializer_list<int> night_rg = {
      0,  0,  0,  0,  0,  0,  0,  1,  1,  1,  2,  2,  3,  4,  5,  6,  6,  7,  8,  9,  11, 12, 13, 14,
      16, 17, 19, 20, 22, 23, 25, 27, 29, 30, 32, 34, 36, 38, 41, 43, 45, 47, 50, 52, 55, 57, 60, 63};
  p.component(16, 63, kRed, night_rg);
  p.component(16, 63, kGreen, night_rg);
  p.component(16, 63, kBlue, {1,  2,  3,  5,  6,  7,  9,  10, 11, 12, 14, 15, 16, 18, 19, 20,
                              22, 23, 24, 26, 27, 28, 30, 31, 32, 34, 35, 36, 38, 39, 40, 42,
                              43, 44, 45, 47, 48, 49, 51, 52, 53, 55, 56, 57, 59, 60, 61, 63});

  p.fill(64, 254, {63, 63, 63});
  p.colour(255, {0, 0, 0});
  return p;
}

constexpr Palette kPalette1 = make_palette_1();
constexpr Palette kPalette2 = make_palette_2();

}  // namespace

const std::uint8_t scene2_palette_1[768] = {TONVEX_PALETTE_BYTES(kPalette1)};
const std::uint8_t scene2_palette_2[768] = {TONVEX_PALETTE_BYTES(kPalette2)};

}  // namespace scenes
