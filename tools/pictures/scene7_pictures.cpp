// Scene 7: the closing pictures. The credits in grey metal on a deep red glow; "The End" over a moonlit
// range of hills in one ramp of night blue; and a last sunset in the warm ramp with the group's farewell.
#include "frame.h"
#include "lettering.h"
#include "noise.h"
#include "quantize.h"
#include "scenes/palettes.h"

namespace pictures {

namespace {

// Each pixel takes the first layer that covers it by more than half: title, names, roles, then the
// glow. The masks are finished before the loop because the shading and the shadow work from whole
// shapes, not from single pixels.
Picture credits() {
  const std::uint8_t* pal = scenes::scene7_palette_1;
  const Ramp red(pal, 19, 127), orange(pal, 128, 143), grey(pal, 144, 191);
  Picture p = make_picture("scene7_image_1", kScreenW, kScreenH, pal);

  const Mask title = place_text(kScreenW, kScreenH, "Credits", {Face::serif_bold, 34, 1}, 160, 26);
  const Mask title_h = bevel_height(title, 2);
  Mask roles(kScreenW, kScreenH), names(kScreenW, kScreenH);
  const char* const lines[3][2] = {{"code", "Orrin"}, {"music", "Sablebyte"}, {"graphics", "Vireo"}};
  for (int i = 0; i < 3; ++i) {
    // Roles centre on rows 68, 108 and 148, and the names 17 rows lower, on 85, 125 and 165. A
    // fourth pair would centre on 188 and 205 and run into the line at 191.
    const int y = 68 + i * 40;
    stamp_centered(roles, text_mask(lines[i][0], {Face::sans, 11, 2}, 1), 160, y);
    stamp_centered(names, text_mask(lines[i][1], {Face::sans_bold, 22, 1}, 1), 160, y + 17);
  }
  stamp_centered(roles, text_mask("Zarvonic 1996", {Face::sans_bold, 9, 3}, 1), 160, 191);
  const Mask names_h = bevel_height(names, 1);
  const Mask shadow = drop_shadow(max_of(max_of(title, names), roles), 3, 3, 2);

  for (int y = 0; y < kScreenH; ++y)
    for (int x = 0; x < kScreenW; ++x) {
      std::uint8_t& out = pixel(p, x, y);
      if (title.at(x, y) > 0.5) {
        out = orange.pick(chrome_shade(title_h, x, y, 5.0), x, y);
      } else if (names.at(x, y) > 0.5) {
        out = grey.pick(0.1 + 0.9 * metal_shade(names_h, x, y, 4.0), x, y);
      } else if (roles.at(x, y) > 0.5) {
        out = orange.pick(0.35 + 0.4 * roles.at(x, y), x, y);
      } else {
        // A soft glow behind the names, with slow swirls of smoke.
        const double dx = (x - 160) / 190.0, dy = (y - 110) / 120.0;
        // 1 at (160, 110), 0 on the ellipse with half-axes 190 and 120, negative beyond it. Only
        // the square is used, so the corner (0, 0), at about -0.245, still adds a little light:
        // 0.7 * 0.06.
        const double glow = 1.0 - std::sqrt(dx * dx + dy * dy);
        const double smoke = fractal_noise(x / 40.0, y / 30.0, 4, 71);
        double s = clamp01(0.08 + 0.7 * glow * glow + 0.25 * (smoke - 0.5));
        // Full shadow leaves 30% of the glow. It is applied in this branch alone, so lettering is
        // not darkened by the shadow of its neighbours.
        s *= 1.0 - 0.7 * shadow.at(x, y);
        // Edges of the letters blend into the glow.
        s = mix(s, 0.0, 0.6 * std::max(names.at(x, y), std::max(roles.at(x, y), title.at(x, y))));
        out = red.pick(s, x, y);
      }
    }
  return p;
}

// Each pixel gets a single brightness s, settled in order: hills or sky, then moon or stars, then
// the halo, and last the letters, which replace whatever lies under them.
Picture the_end() {
  const std::uint8_t* pal = scenes::scene7_palette_2;
  const Ramp night(pal, 16, 63);
  Picture p = make_picture("scene7_image_2", kScreenW, kScreenH, pal);
  const Mask letters = place_text(kScreenW, kScreenH, "The End", {Face::serif_bold, 46, 2}, 160, 62);
  const Mask height = bevel_height(letters, 2);
  const Mask halo = blur(letters, 6, 2);
  const double moon_x = 250, moon_y = 138, moon_r = 17;
  for (int y = 0; y < kScreenH; ++y)
    for (int x = 0; x < kScreenW; ++x) {
      // Three ranges of hills, the nearer the darker; the sky brightens toward the horizon and the moon.
      const double far_hill = 150 + 14 * fractal_noise(x / 60.0, 0.5, 4, 3) - 10 * detmath::sin(x / 70.0);
      // The second noise coordinate is a constant, so a ridge's height depends on x alone and each
      // column has one height per range.
      const double mid_hill = 165 + 16 * fractal_noise(x / 45.0, 2.5, 4, 5);
      const double near_hill = 182 + 12 * fractal_noise(x / 30.0, 4.5, 4, 9) - 8 * detmath::cos(x / 50.0);
      double s;
      // Rows count downward, so y > ridge means below it. Testing the nearest range first lets it
      // hide the farther ones and the moon.
      if (y > near_hill) {
        s = 0.02;
      } else if (y > mid_hill) {
        s = 0.08 + 0.04 * (y - mid_hill) / 20.0;
      } else if (y > far_hill) {
        s = 0.16 + 0.05 * fractal_noise(x / 8.0, y / 8.0, 2, 13);
      } else {
        const double mdx = x - moon_x, mdy = y - moon_y, md = std::sqrt(mdx * mdx + mdy * mdy);
        // Halfway down to row 150 the sky term is 0.1 + 0.25 * 0.25 = 0.1625. The moon's glow adds
        // 0.35 at its centre and about 0.13 thirty pixels away.
        s = 0.1 + 0.25 * (y / 150.0) * (y / 150.0) + 0.35 * detmath::exp(-md / 30.0);
        if (md < moon_r) {
          // The moon, a lit sphere with a few darker seas.
          const double z = std::sqrt(moon_r * moon_r - md * md) / moon_r;
          const double sea = fractal_noise(mdx / 8.0, mdy / 8.0, 3, 17);
          s = 0.7 + 0.25 * z - 0.2 * smoothstep(0.5, 0.7, sea);
        } else {
          // Stars, fewer toward the glowing horizon.
          const std::uint32_t h = hash3(x, y, 29);
          // The low 9 bits choose the star and the next 8 its brightness, from 0.75 to 1, so the
          // two do not depend on each other. The second test needs low bits equal to 1, so it
          // picks different pixels.
          if ((h & 511) == 0 && y < 130) s = 0.75 + 0.25 * ((h >> 9) & 255) / 255.0;
          else if ((h & 4095) == 1 && y < 120) s = 1.0;
        }
        // The maximum, not a sum, keeps the moon and stars at their own brightness where the halo
        // is dimmer.
        s = std::max(s, 0.55 * halo.at(x, y));
      }
      if (letters.at(x, y) > 0.5) s = 0.25 + 0.75 * chrome_shade(height, x, y, 5.0);
      pixel(p, x, y) = night.pick(s, x, y);
    }
  return p;
}

Picture farewell() {
  const std::uint8_t* pal = scenes::scene7_palette_3;
  // The grey ramp is given from index 31 down to 16, against the order of the warm one; swapping
  // the ends would turn the metal's light and dark around.
  const Ramp warm(pal, 32, 143), grey(pal, 31, 16);
  Picture p = make_picture("scene7_image_3", kScreenW, kScreenH, pal);
  const Mask big = place_text(kScreenW, kScreenH, "Tonvex", {Face::sans_bold, 40, 2}, 160, 34);
  Mask small(kScreenW, kScreenH);
  stamp_centered(small, text_mask("thanks for watching", {Face::sans, 13, 1}, 1), 160, 70);
  stamp_centered(small, text_mask("Zarvonic 1996", {Face::sans_bold, 11, 3}, 1), 160, 190);
  const Mask big_h = bevel_height(big, 2);
  // Used only above the horizon, so the line at row 190 casts no shadow on the sea.
  const Mask shade_mask = drop_shadow(max_of(big, small), 2, 3, 2);
  const double horizon = 128, sun_x = 160, sun_y = 120, sun_r = 42;
  for (int y = 0; y < kScreenH; ++y)
    for (int x = 0; x < kScreenW; ++x) {
      double s;
      const double dx = x - sun_x;
      if (y < horizon) {
        const double dy = y - sun_y, d = std::sqrt(dx * dx + dy * dy);
        s = 0.05 + 0.45 * (y / horizon) * (y / horizon) + 0.3 * detmath::exp(-d / 60.0);
        // The sun, cut by thinning bands toward the horizon.
        const double band = detmath::sin((y - 60) * 0.45 + 0.002 * (y - 60) * (y - 60));
        // The threshold falls from about -0.12 at row 93 to -0.68 at row 127, so less of each sine
        // wave is cut out and the gaps narrow.
        const bool cut = y > 92 && band < -0.2 + (horizon - y) / 60.0 - 0.5;
        if (d < sun_r && !cut) s = 0.72 + 0.28 * (1.0 - d / sun_r);
        s *= 1.0 - 0.5 * shade_mask.at(x, y);
      } else {
        // The sea: the sky mirrored in broken streaks under the sun.
        const double depth = (y - horizon) / (kScreenH - horizon);
        // The divisors grow with depth, from 6 to nearly 36 across and from 1 to nearly 5 down, so
        // ripples are fine at the horizon and broad in front.
        const double wave = fractal_noise(x / (6.0 + 30 * depth), y / (1.0 + 4 * depth), 3, 41);
        const double streak = detmath::exp(-(dx * dx) / (2 * (30 + 50 * depth) * (30 + 50 * depth)));
        s = 0.12 + 0.25 * (1 - depth) + (0.55 * streak) * smoothstep(0.45, 0.6, wave);
      }
      std::uint8_t out = warm.pick(s, x, y);
      // Lettering overwrites sky and sea alike, and the small lines come last, so they would win
      // where the two overlap.
      if (big.at(x, y) > 0.5) out = grey.pick(metal_shade(big_h, x, y, 4.0), x, y);
      if (small.at(x, y) > 0.5) out = grey.pick(0.75 + 0.25 * small.at(x, y), x, y);
      pixel(p, x, y) = out;
    }
  return p;
}

}  // namespace

std::vector<Picture> draw_scene7() { return {credits(), the_end(), farewell()}; }

}  // namespace pictures
