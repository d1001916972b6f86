// Scene 7's three closing palettes: deep reds with a warm highlight ramp and greys for the first picture,
// a dark blue to white ramp for the second, and greys with a peach rise and fall for the third. All three
// start with the text-mode colours and keep entry 255 black.
#include "scenes/palette_build.h"
#include "scenes/palettes.h"

namespace scenes {
namespace {

using namespace palette_build;

constexpr Palette make_palette_1() {
  Palette p;
  p.text_mode_colours();
  p.fill(16, 18, {0, 0, 0});

  // 19..127: reds, two entries a level from 1 to 50, with eight levels given a third entry, and 51 once.
  int entry = 19;
  for (int level = 1; level <= 51; ++level) {
    const bool three = level == 1 || level == 4 || level == 11 || level == 18 || level == 25 || level == 32 ||
                       level == 39 || level == 45;
    const int run = level == 51 ? 1 : three ? 3 : 2;
    for (int k = 0; k < run; ++k) p.colour(entry++, {level, 0, 0});
  }
  require(entry == 128);

  p.warm_ramp_greys_and_white();
  return p;
}

constexpr Palette make_palette_2() {
  Palette p;
  p.text_mode_colours();

  // 16..62: dark blue to white, red equal to green.
  const std::initializer_list<int> night_rg = {0,  0,  0,  0,  0,  0,  0,  1,  1,  1,  2,  2,  3,  4,  5,  6,
                                               6,  7,  8,  9,  11, 12, 13, 14, 16, 17, 19, 20, 22, 23, 25, 27,
                                               29, 30, 32, 34, 36, 38, 41, 43, 45, 47, 50, 52, 55, 57, 60};
  p.component(16, 62, kRed, night_rg);
  p.component(16, 62, kGreen, night_rg);
  p.component(16, 62, kBlue, {1,  2,  3,  5,  6,  7,  9,  10, 11, 12, 14, 15, 16, 18, 19, 20,
                              22, 23, 24, 26, 27, 28, 30, 31, 32, 34, 35, 36, 38, 39, 40, 42,
                              43, 44, 45, 47, 48, 49, 51, 52, 53, 55, 56, 57, 59, 60, 61});
  p.fill(63, 254, {63, 63, 63});
  p.colour(255, {0, 0, 0});
  return p;
}

constexpr Palette make_palette_3() {
  Palette p;
  p.text_mode_colours();
  // 16..31: greys falling in a straight line from 59 to 8, fractions dropped.
  p.line(16, 31, {59, 59, 59}, {8, 8, 8});

  // 32..143: red 63, green and blue rising by 0 or 1 an entry to white-peach at 143.
  p.component_fill(32, 143, kRed, 63);
  p.component(32, 143, kGreen,
              {0,  0,  1,  2,  3,  4,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 15, 16, 17, 18, 19,
               20, 20, 21, 22, 23, 24, 24, 25, 26, 27, 27, 28, 29, 30, 30, 31, 32, 33, 33, 34, 35, 35, 36,
               37, 37, 38, 38, 39, 40, 40, 41, 42, 42, 43, 43, 44, 44, 45, 45, 46, 46, 47, 48, 48, 49, 49,
               49, 50, 50, 51, 51, 52, 52, 53, 53, 53, 54, 54, 55, 55, 55, 56, 56, 56, 57, 57, 57, 58, 58,
               58, 59, 59, 59, 59, 60, 60, 60, 61, 61, 61, 61, 61, 62, 62, 62, 62, 62, 62, 63});
  p.component(32, 143, kBlue,
              {0,  0,  0,  0,  1,  1,  1,  2,  2,  2,  3,  3,  4,  4,  5,  5,  5,  6,  6,  7,  7,  8,  8,
               8,  9,  9,  10, 10, 10, 11, 11, 12, 12, 13, 13, 13, 14, 14, 15, 15, 16, 16, 16, 17, 17, 18,
               18, 19, 19, 19, 20, 20, 21, 21, 21, 22, 22, 23, 23, 24, 24, 24, 25, 25, 26, 26, 27, 27, 27,
               28, 28, 29, 29, 30, 30, 30, 31, 31, 32, 32, 32, 33, 33, 34, 34, 35, 35, 35, 36, 36, 37, 37,
               38, 38, 38, 39, 39, 40, 40, 41, 41, 41, 42, 42, 43, 43, 44, 44, 44, 45, 45, 46});
  // 144..254: the rise run backwards, so the ramp falls again to entry 254, equal to entry 32.
  p.mirror(143, 254);
  p.colour(255, {0, 0, 0});
  return p;
}

constexpr Palette kPalette1 = make_palette_1();
constexpr Palette kPalette2 = make_palette_2();
constexpr Palette kPalette3 = make_palette_3();

}  // namespace

const std::uint8_t scene7_palette_1[768] = {TONVEX_PALETTE_BYTES(kPalette1)};
const std::uint8_t scene7_palette_2[768] = {TONVEX_PALETTE_BYTES(kPalette2)};
const std::uint8_t scene7_palette_3[768] = {TONVEX_PALETTE_BYTES(kPalette3)};

}  // namespace scenes
