// Scene 1: the group's name, then the title. Both stand on the same dusk: the shared, blue-ordered
// backdrop entries run navy to indigo to pink for the sky and blue to teal to green for a floor of glowing
// grid lines that runs to the horizon. The name is crimson metal rimmed in orange; the title grey chrome with gold.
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
  Ramp sky;
  Colours stars;
  explicit Dusk(const std::uint8_t* pal) : sky(pal, 205, 253), stars(pal, {{1, 10}}) {}

  // How much of a grid line covers the floor around screen point (x, y): a plane seen from just above,
  // its lines where the ground coordinates cross whole numbers. Toward the horizon a pixel spans many
  // lines, and point samples of them land on a line or miss it by chance, which speckles; so each of four
  // bands of the pixel takes the exact share of its ground span that the lines cover, which settles
  // evenly on the lines' average share where they crowd together.
  static double grid(int x, int y) {
    double sum = 0;
    for (int j = 0; j < 4; ++j) {
      const double top = std::max(y + j / 4.0, kHorizon + 1e-3) - kHorizon, bottom = y + (j + 1) / 4.0 - kHorizon;
      const double across = (x - 160) / ((top + bottom) / 2);  // ground x = (screen x - 160) / rows below
      const double cx = covered(across, across + 1 / ((top + bottom) / 2), 0.05);
      const double cz = covered(48 / bottom, 48 / top, 0.1);  // ground z = 48 / rows below
      sum += cx + cz - cx * cz;
    }
    return sum / 4;
  }

  // The share of [a, b] within `half` of a whole number.
  static double covered(double a, double b, double half) {
    const auto run = [half](double g) {  // the covered length from a fixed origin up to g
      const double h = g + half;
      return std::floor(h) * 2 * half + std::min(h - std::floor(h), 2 * half);
    };
    return b > a ? (run(b) - run(a)) / (b - a) : 0.0;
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
    // Entries 205 down to 150 run on from the floor's dark blue through teal to the lines' green, so a
    // pixel that a line covers in part takes the colour that far along between floor and line: the
    // lines' edges are smoothed, and where they crowd toward the horizon they fade into an even haze
    // instead of a choice of line or floor per pixel.
    const double floor_at = 205 - 25 * (0.15 + 0.75 * (1 - near)) * (1 - darken);
    const double line_at = 180 - 30 * (0.3 + 0.7 * glow);
    const double mix = clamp01((glow * (1 - darken) - 0.05) / 0.25);
    return along(floor_at + mix * (line_at - floor_at), x, y);
  }

  // The entry at a fractional place in the run, dithered between the two entries around it.
  static std::uint8_t along(double at, int x, int y) {
    const double lo = std::floor(at);
    return static_cast<std::uint8_t>(at - lo > bayer(x, y) ? lo + 1 : lo);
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
