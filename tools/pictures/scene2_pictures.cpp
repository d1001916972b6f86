// Scene 2: two stills. A still life of glossy balls on a chequered floor, each ball shaded inside one
// ramp of the first palette (orange, violet, pink, pale blue-grey), the floor of brown and grey squares
// under a sky in the blue ramp; then a harbour town at night in the second palette's single deep blue.
#include "frame.h"
#include "lettering.h"
#include "noise.h"
#include "quantize.h"
#include "scenes/palettes.h"
#include "trace.h"

namespace pictures {

namespace {

struct Ball {
  V3 centre;
  double radius;
  int ramp;  // index into the ramps below
};

Picture still_life() {
  const std::uint8_t* pal = scenes::scene2_palette_1;
  // 0 orange, 1 violet, 2 pink, 3 pale blue-grey, 4 brown, 5 grey, 6 sky blue
  const Ramp ramps[7] = {Ramp(pal, 112, 127), Ramp(pal, 128, 143), Ramp(pal, 32, 47), Ramp(pal, 144, 157),
                         Ramp(pal, 48, 79),   Ramp(pal, 31, 16),   Ramp(pal, 80, 111)};
  const Ball balls[4] = {{{-1.55, 0.8, 0.6}, 0.8, 0}, {{0.35, 1.1, 1.6}, 1.1, 1},
                         {{1.7, 0.6, 0.1}, 0.6, 2},  {{0.1, 0.45, -0.6}, 0.45, 3}};
  const Camera cam({0.4, 2.6, -6.5}, {0.2, 0.7, 0.6}, 1.9);
  const V3 light = normalize({-0.6, 0.9, -0.5});
  Picture p = make_picture("scene2_image_1", kScreenW, kScreenH, pal);
  for (int y = 0; y < kScreenH; ++y)
    for (int x = 0; x < kScreenW; ++x) {
      // Four rays a pixel; each gives a ramp and a shade, and the pixel takes the ramp most of them hit.
      int votes[7] = {};
      double shades[7] = {};
      for (int s = 0; s < 4; ++s) {
        Ray ray = cam.ray(x + 0.25 + 0.5 * (s & 1), y + 0.25 + 0.5 * (s >> 1));
        int ramp = 6;
        double shade = 0;
        double best = 1e9;
        int hit_ball = -1;
        for (int b = 0; b < 4; ++b) {
          const double t = hit_sphere(ray, balls[b].centre, balls[b].radius);
          if (t > 0 && t < best) {
            best = t;
            hit_ball = b;
          }
        }
        const double tf = hit_floor(ray, 0.0);
        if (hit_ball >= 0) {
          const V3 at = ray.origin + ray.dir * best;
          const V3 n = normalize(at - balls[hit_ball].centre);
          const double d = std::max(0.0, dot(n, light));
          const double sp = ipow(std::max(0.0, dot(reflect(ray.dir, n), light)), 30);
          // The floor and sky seen in the ball darken its lower half a little.
          const double env = 0.5 + 0.5 * n.y;
          ramp = balls[hit_ball].ramp;
          shade = 0.12 + 0.55 * d + 0.12 * env + 0.6 * sp;
        } else if (tf > 0 && tf < 32) {
          const V3 at = ray.origin + ray.dir * tf;
          const bool dark = ((static_cast<int>(std::floor(at.x)) + static_cast<int>(std::floor(at.z))) & 1) != 0;
          ramp = dark ? 5 : 4;
          // Shadows: a ray toward the light that meets a ball.
          double lit = 1.0;
          const Ray to_light{at, light};
          for (const Ball& b : balls)
            if (hit_sphere(to_light, b.centre, b.radius) > 0) lit = 0.35;
          const double fog = tf / 32.0;
          shade = (dark ? 0.25 : 0.35) + 0.45 * lit * light.y - 0.2 * fog;
        } else {
          // Sky, and past the floor's end a haze at the horizon.
          ramp = 6;
          shade = tf > 0 ? 0.9 : 0.35 + 0.55 * (1.0 - clamp01(ray.dir.y * 3.0));
        }
        ++votes[ramp];
        shades[ramp] += shade;
      }
      int pick = 0;
      for (int r = 1; r < 7; ++r)
        if (votes[r] > votes[pick]) pick = r;
      pixel(p, x, y) = ramps[pick].pick(shades[pick] / votes[pick], x, y);
    }
  return p;
}

Picture harbour_night() {
  const std::uint8_t* pal = scenes::scene2_palette_2;
  const Ramp night(pal, 16, 63);
  Picture p = make_picture("scene2_image_2", kScreenW, kScreenH, pal);
  constexpr int kWater = 150;
  // The skyline: buildings of random widths and heights from a hash, each with rows of windows.
  std::vector<int> top(kScreenW), id(kScreenW);
  for (int x = 0, b = 0; x < kScreenW; ++b) {
    const int w = 10 + static_cast<int>(hash3(b, 0, 3) % 22);
    const int h = 25 + static_cast<int>(hash3(b, 1, 3) % 60) + (b % 5 == 2 ? 30 : 0);
    for (int i = 0; i < w && x < kScreenW; ++i, ++x) {
      top[static_cast<std::size_t>(x)] = kWater - h;
      id[static_cast<std::size_t>(x)] = b;
    }
  }
  auto scene_at = [&](int x, int y) -> double {
    const int t = top[static_cast<std::size_t>(x)];
    if (y >= t) {
      // A building: dark, with lit windows in a grid, some of them dark.
      const int b = id[static_cast<std::size_t>(x)];
      const int wx = x % 4, wy = (y - t) % 6;
      const bool window = wx >= 1 && wx <= 2 && wy >= 2 && wy <= 3 && y - t > 3 && y < kWater - 3;
      if (window && (hash3(x / 4, (y - t) / 6, b) % 3) == 0) return 0.8 + 0.2 * (hash3(x / 4, y / 6, 7) % 8) / 8.0;
      return 0.04 + 0.03 * (b % 3);
    }
    // The sky: a deep blue, lightest at the horizon, a crescent moon and stars.
    double s = 0.08 + 0.45 * ipow(y / static_cast<double>(kWater), 3);
    const double mx = x - 70, my = y - 40, md = std::sqrt(mx * mx + my * my);
    s += 0.25 * detmath::exp(-md / 25.0);
    if (md < 12) {
      const double cx = x - 75, cy = y - 37;
      if (std::sqrt(cx * cx + cy * cy) > 10) return 0.95;
    }
    const std::uint32_t h = hash3(x, y, 19);
    if (y < 100 && (h & 1023) < 3) return 0.6 + 0.4 * ((h >> 10) & 255) / 255.0;
    const double cloud = fractal_noise(x / 70.0, y / 12.0, 4, 33);
    return s + 0.12 * smoothstep(0.55, 0.8, cloud);
  };
  for (int y = 0; y < kScreenH; ++y)
    for (int x = 0; x < kScreenW; ++x) {
      double s;
      if (y < kWater) {
        s = scene_at(x, y);
      } else {
        // The water mirrors the town, rippled sideways, dimmer with depth.
        const int dy = y - kWater;
        const double ripple = 3.0 * detmath::sin(y * 0.9 + 2.0 * fractal_noise(x / 20.0, y / 3.0, 2, 51)) * (0.3 + dy / 50.0);
        int sx = x + static_cast<int>(std::floor(ripple));
        sx = sx < 0 ? 0 : (sx >= kScreenW ? kScreenW - 1 : sx);
        const int sy = std::max(0, kWater - 1 - dy);
        s = scene_at(sx, sy) * (0.7 - 0.3 * dy / 50.0) + 0.03;
      }
      pixel(p, x, y) = night.pick(s, x, y);
    }
  return p;
}

}  // namespace

std::vector<Picture> draw_scene2() { return {still_life(), harbour_night()}; }

}  // namespace pictures
