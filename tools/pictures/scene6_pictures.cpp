// Scene 6: the opening picture in the scene's greys and oranges (the group's name in chrome, lit from
// behind by an orange glow), then everything shown over the fire, in the fire's own palette: six round
// badges with transparent (0) corners, six banners of credits and greetings, and the header. Lettering
// over the fire is grey metal (the palette's grey ramp) rimmed with the fire's gradient, on black.
#include "frame.h"
#include "lettering.h"
#include "noise.h"
#include "quantize.h"
#include "scenes/palettes.h"

namespace pictures {

namespace {

Picture opening_picture() {
  const std::uint8_t* pal = scenes::scene6_palette;
  const Ramp orange(pal, 128, 143), grey(pal, 144, 191);
  Picture p = make_picture("scene6_picture", kScreenW, kScreenH, pal);
  const Mask name = place_text(kScreenW, kScreenH, "Zarvonic", {Face::serif_bold, 58, 1}, 160, 92);
  const Mask sub = place_text(kScreenW, kScreenH, "burning since 1996", {Face::sans, 12, 2}, 160, 150);
  const Mask height = bevel_height(name, 2);
  const Mask glow = blur(dilate(name, 3), 7, 3);
  for (int y = 0; y < kScreenH; ++y)
    for (int x = 0; x < kScreenW; ++x) {
      std::uint8_t out;
      if (name.at(x, y) > 0.5) {
        out = grey.pick(0.15 + 0.85 * chrome_shade(height, x, y, 6.0), x, y);
      } else if (glow.at(x, y) > 0.12) {
        out = orange.pick(glow.at(x, y) * 1.15 - 0.12, x, y);
      } else if (sub.at(x, y) > 0.5) {
        out = orange.pick(0.4 + 0.3 * sub.at(x, y), x, y);
      } else {
        // Brushed dark steel: long horizontal streaks, rivets along the top and bottom edges.
        const double streak = fractal_noise(x / 90.0, y * 1.3, 3, 17);
        double s = 0.1 + 0.12 * streak + 0.06 * (1.0 - std::abs(y - 100) / 100.0);
        for (int ry : {10, 189}) {
          const double dx = (x % 32) - 16, dy = y - ry, d2 = dx * dx + dy * dy;
          if (d2 < 9) s = 0.25 + 0.3 * clamp01(1.0 - (dx + dy + 3) / 6.0);
        }
        out = grey.pick(s, x, y);
      }
      pixel(p, x, y) = out;
    }
  return p;
}

// Lettering for the fire: grey metal, a rim in the fire's gradient, black (0) around.
Picture fire_lettering(const std::string& name, int h, const std::string& text, const TextStyle& style) {
  const std::uint8_t* pal = scenes::fire_palette;
  const Ramp fire(pal, 22, 91), grey(pal, 150, 255);
  Picture p = make_picture(name, kScreenW, h, pal);
  const Mask letters = place_text(kScreenW, h, text, style, kScreenW / 2, h / 2);
  const Mask rim = dilate(letters, 2);
  const Mask glow = blur(rim, 3, 2);
  const Mask height = bevel_height(letters, 2);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < kScreenW; ++x) {
      std::uint8_t out = 0;
      if (letters.at(x, y) > 0.5) {
        out = grey.pick(0.1 + 0.9 * metal_shade(height, x, y, 4.0), x, y);
      } else if (rim.at(x, y) > 0.5) {
        out = fire.pick(0.55 + 0.45 * (1.0 - static_cast<double>(y) / h), x, y);
      } else if (glow.at(x, y) > 0.08) {
        out = fire.pick(glow.at(x, y) * 0.6, x, y);
      }
      pixel(p, x, y) = out;
    }
  return p;
}

// A round badge: a dark metal dome with a rim in the fire's colours and an embossed sign. Index 0 only
// outside the disc, so the fire shows around it and nowhere inside.
Picture badge(int slot, const std::string& sign) {
  const std::uint8_t* pal = scenes::fire_palette;
  const Ramp fire(pal, 22, 91), grey(pal, 152, 255);
  constexpr int kSide = 100;
  Picture p = make_picture("sprite_images_" + std::to_string(slot), kSide, kSide, pal);
  Mask mark(kSide, kSide);
  stamp_centered(mark, text_mask(sign, {Face::sans_bold, 48}, 2), 50, 50);
  const Mask mark_h = bevel_height(mark, 2);
  const Mask mark_shadow = blur(mark, 2, 1);
  const V3 light = normalize({-0.5, -0.7, 0.8});
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const double cx = x + 0.5 - 50, cy = y + 0.5 - 50, r = std::sqrt(cx * cx + cy * cy);
      if (r > 47) continue;
      std::uint8_t out;
      if (r > 39) {
        // The rim: a rounded ring, its light falling from the top left.
        const double t = (r - 39) / 8.0;
        const V3 n = normalize(V3{cx / r, cy / r, 0} * (2 * t - 1) * 1.3 + V3{0, 0, 1});
        out = fire.pick(0.25 + 0.75 * std::max(0.0, dot(n, light)), x, y);
      } else if (mark.at(x, y) > 0.5) {
        out = fire.pick(0.35 + 0.65 * metal_shade(mark_h, x, y, 4.0), x, y);
      } else {
        const double z = std::sqrt(std::max(0.0, 1.0 - (r / 39) * (r / 39)));
        const V3 n = normalize({cx / 39 * 0.6, cy / 39 * 0.6, z + 0.4});
        const double d = std::max(0.0, dot(n, light));
        const double s = ipow(std::max(0.0, dot(n, normalize(light + V3{0, 0, 1}))), 30);
        const double shadow = 0.5 * mark_shadow.clamped(x - 2, y - 2);
        out = grey.pick(clamp01(0.08 + 0.4 * d + 0.6 * s - shadow * 0.2), x, y);
      }
      pixel(p, x, y) = out;
    }
  return p;
}

}  // namespace

std::vector<Picture> draw_scene6() {
  std::vector<Picture> out;
  const char* const signs[6] = {"{ }", "\u266B", "\u270E", "\u2605", "\u2665", "Z"};
  for (int i = 0; i < 6; ++i) out.push_back(badge(i, signs[i]));
  const TextStyle line{Face::sans_bold, 22, 1};
  const TextStyle small{Face::sans_bold, 17, 1};
  const char* const banners[6] = {"code: Orrin",         "music: Sablebyte",          "graphics: Vireo",
                                  "greetings to the scene", "coders, trackers, pixel artists", "Tonvex 1996"};
  for (int i = 0; i < 6; ++i)
    out.push_back(fire_lettering("banner_images_" + std::to_string(i), 50, banners[i], i == 4 ? small : line));
  out.push_back(opening_picture());
  out.push_back(fire_lettering("header_image", 60, "TONVEX", {Face::serif_bold, 44, 6}));
  return out;
}

}  // namespace pictures
