// Scene 1: the group's name, then the title. Both stand on the same dusk: the shared, blue-ordered
// backdrop entries run navy to indigo to pink for the sky and teal for a floor of glowing grid lines that
// runs to the horizon. The name is crimson metal rimmed in orange; the title grey chrome with gold.
#include "frame.h"
#include "lettering.h"
#include "noise.h"
#include "quantize.h"
#include "scenes/palettes.h"

namespace pictures {

namespace {

constexpr double kHorizon = 128;

// The backdrop, from the entries both palettes share.
struct Dusk {
  Ramp sky, floor, line;
  Colours stars;
  explicit Dusk(const std::uint8_t* pal)
      : sky(pal, 205, 253), floor(pal, 205, 180), line(pal, 180, 150), stars(pal, {{1, 10}}) {}

  // How much of a grid line covers the floor around screen point (x, y): a plane seen from just above,
  // its lines where the ground coordinates cross whole numbers, averaged over 4 x 4 samples so the far
  // lines thin out instead of breaking into dots.
  static double grid(int x, int y) {
    double sum = 0;
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i) {
        const double sx = x + (i + 0.5) / 4, sy = y + (j + 0.5) / 4;
        const double depth = 24.0 / (sy - kHorizon);
        const double gx = (sx - 160) * depth / 24.0, gz = depth * 2;
        const double fx = gx - std::floor(gx), fz = gz - std::floor(gz);
        const bool on = std::min(fx, 1 - fx) < 0.05 || std::min(fz, 1 - fz) < 0.1;
        sum += on ? 1.0 : 0.0;
      }
    return sum / 16;
  }

  std::uint8_t at(int x, int y, double darken) const {
    if (y < kHorizon) {
      // Brightest at the horizon, a little more so in the middle.
      const double t = y / kHorizon;
      const double dx = (x - 160) / 160.0;
      const double s = (0.05 + 0.8 * t * t * t + 0.15 * t * (1 - dx * dx)) * (1.0 - darken);
      const std::uint32_t h = hash3(x, y, 5);
      if (y < 90 && (h & 255) == 0 && darken < 0.1) return stars.pick(Rgb{40, 40, 46}, x, y);
      return sky.pick(s, x, y);
    }
    const double near = (y - kHorizon) / (kScreenH - kHorizon);  // 0 at the horizon, 1 at the bottom
    const double glow = grid(x, y) * (0.3 + 0.7 * near);
    if (glow * (1 - darken) > 0.18) return line.pick(0.3 + 0.7 * glow, x, y);
    return floor.pick((0.15 + 0.75 * (1 - near)) * (1 - darken), x, y);
  }
};

Picture group_name() {
  const std::uint8_t* pal = scenes::scene1_palette_1;
  const Ramp body(pal, 15, 66), rim(pal, 67, 117);
  const Dusk dusk(pal);
  Picture p = make_picture("scene1_image_1", kScreenW, kScreenH, pal);
  const Mask letters = place_text(kScreenW, kScreenH, "Zarvonic", {Face::sans_bold, 60, 0, 0.18}, 160, 96);
  const Mask outline = dilate(letters, 2);
  const Mask body_h = bevel_height(letters, 2);
  const Mask rim_h = blur(outline, 1, 2);
  const Mask shadow = drop_shadow(outline, 5, 6, 3);
  const Mask year = place_text(kScreenW, kScreenH, "1996", {Face::sans_bold, 12, 6}, 232, 140);
  for (int y = 0; y < kScreenH; ++y)
    for (int x = 0; x < kScreenW; ++x) {
      std::uint8_t out;
      if (letters.at(x, y) > 0.5) {
        out = body.pick(0.05 + 0.95 * chrome_shade(body_h, x, y, 6.0), x, y);
      } else if (outline.at(x, y) > 0.5) {
        out = rim.pick(0.2 + 0.8 * metal_shade(rim_h, x, y, 3.0), x, y);
      } else if (year.at(x, y) > 0.5) {
        out = rim.pick(0.6 + 0.4 * year.at(x, y), x, y);
      } else {
        out = dusk.at(x, y, 0.75 * shadow.at(x, y));
      }
      pixel(p, x, y) = out;
    }
  return p;
}

Picture title() {
  const std::uint8_t* pal = scenes::scene1_palette_2;
  const Ramp cool(pal, 15, 55), warm(pal, 56, 95), gold(pal, 97, 117);
  const Dusk dusk(pal);
  Picture p = make_picture("scene1_image_2", kScreenW, kScreenH, pal);
  const Mask presents = place_text(kScreenW, kScreenH, "presents", {Face::serif, 16, 2, 0.2}, 160, 38);
  const Mask name = place_text(kScreenW, kScreenH, "Tonvex", {Face::sans_bold, 64, 1}, 160, 100);
  const Mask rim = dilate(name, 2);
  const Mask name_h = bevel_height(name, 3);
  const Mask rim_h = blur(rim, 1, 2);
  const Mask shadow = drop_shadow(max_of(rim, presents), 5, 6, 3);
  for (int y = 0; y < kScreenH; ++y)
    for (int x = 0; x < kScreenW; ++x) {
      std::uint8_t out;
      // A gold bar under the title, thickest in the middle.
      const double bar_half = 2.2 * (1.0 - ((x - 160) / 130.0) * ((x - 160) / 130.0));
      const bool bar = std::abs(y - 143.0) < bar_half && !(rim.at(x, y) > 0.5);
      if (name.at(x, y) > 0.5) {
        out = cool.pick(0.1 + 0.9 * chrome_shade(name_h, x, y, 6.0), x, y);
      } else if (rim.at(x, y) > 0.5) {
        out = gold.pick(0.15 + 0.85 * metal_shade(rim_h, x, y, 3.0), x, y);
      } else if (presents.at(x, y) > 0.5) {
        out = warm.pick(0.55 + 0.45 * presents.at(x, y), x, y);
      } else if (bar) {
        out = gold.pick(0.4 + 0.6 * (1.0 - std::abs(y - 143.0) / std::max(bar_half, 0.01)), x, y);
      } else {
        out = dusk.at(x, y, 0.75 * shadow.at(x, y));
      }
      pixel(p, x, y) = out;
    }
  return p;
}

}  // namespace

std::vector<Picture> draw_scene1() { return {group_name(), title()}; }

}  // namespace pictures
