// Scene 6's palettes: the opening picture's greys and oranges, and the fire's palette, in which the
// header, the banners and the square images are drawn too.
//
// fire_palette ranges: 0..21 black (cool heat), 22..91 the fire gradient, red first, then green, then blue,
// 92..149 white-hot, 150..255 a grey ramp from black to white (lettering and the square images).
#include "scenes/palette_build.h"
#include "scenes/palettes.h"

namespace scenes {
namespace {

using namespace palette_build;

constexpr Palette make_picture_palette() {
  Palette p;
  p.text_mode_colours();
  p.fill(16, 127, {0, 0, 0});
  p.warm_ramp_greys_and_white();
  return p;
}

constexpr Palette make_fire_palette() {
  Palette p;
  // Heat up to 21 shows black: the fire cools into the dark rather than into a faint red haze.
  p.fill(0, 21, {0, 0, 0});
  p.colours(22, 91, {
      {1, 0, 0},    {3, 0, 0},    {5, 0, 0},    {7, 1, 0},    {9, 1, 0},    {11, 1, 0},   {14, 2, 0},
      {16, 2, 0},   {18, 2, 0},   {20, 3, 0},   {22, 3, 1},   {24, 4, 1},   {26, 4, 1},   {28, 5, 1},
      {30, 5, 1},   {33, 5, 1},   {35, 6, 1},   {37, 7, 1},   {39, 8, 1},   {41, 8, 1},   {42, 9, 1},
      {44, 11, 1},  {46, 11, 1},  {48, 13, 2},  {50, 14, 2},  {52, 15, 2},  {53, 16, 2},  {55, 17, 2},
      {57, 18, 3},  {59, 20, 3},  {61, 21, 3},  {63, 23, 4},  {63, 25, 5},  {63, 27, 6},  {63, 29, 7},
      {63, 31, 8},  {63, 34, 9},  {63, 35, 9},  {63, 36, 10}, {63, 38, 11}, {63, 39, 11}, {63, 40, 12},
      {63, 42, 13}, {63, 43, 13}, {63, 44, 14}, {63, 45, 15}, {63, 46, 15}, {63, 47, 16}, {63, 49, 17},
      {63, 50, 18}, {63, 50, 18}, {63, 52, 19}, {63, 53, 20}, {63, 53, 22}, {63, 54, 24}, {63, 54, 27},
      {63, 55, 29}, {63, 55, 32}, {63, 56, 34}, {63, 56, 36}, {63, 57, 39}, {63, 58, 41}, {63, 58, 43},
      {63, 59, 46}, {63, 59, 48}, {63, 60, 51}, {63, 60, 53}, {63, 61, 55}, {63, 61, 58}, {63, 62, 60}});
  p.fill(92, 149, {63, 63, 63});
  // 150..255: greys; entry 255 is white here, not black.
  p.greys(150, 255, {0,  0,  1,  1,  1,  2,  3,  3,  4,  4,  5,  6,  6,  7,  7,  8,  9,  9,  10, 10, 11, 12,
                     12, 13, 13, 14, 15, 15, 16, 16, 17, 18, 18, 19, 20, 20, 21, 21, 22, 23, 23, 24, 24, 25,
                     26, 26, 27, 27, 28, 29, 29, 30, 30, 31, 32, 32, 33, 33, 34, 35, 35, 36, 37, 37, 38, 38,
                     39, 40, 40, 41, 41, 42, 43, 43, 44, 44, 45, 46, 46, 47, 47, 48, 49, 49, 50, 50, 51, 52,
                     52, 53, 54, 54, 55, 55, 56, 57, 57, 58, 58, 59, 60, 60, 61, 61, 62, 63});
  return p;
}

constexpr Palette kPicturePalette = make_picture_palette();
constexpr Palette kFirePalette = make_fire_palette();

}  // namespace

const std::uint8_t scene6_palette[768] = {TONVEX_PALETTE_BYTES(kPicturePalette)};
const std::uint8_t fire_palette[768] = {TONVEX_PALETTE_BYTES(kFirePalette)};

}  // namespace scenes
