// Scene 4: an old photograph in sepia, made to sway: a mountain lake at evening, the sun low over far
// peaks, their reflection in the still water, pines on the near shore, and the darkened corners of an
// old print. The whole picture lies in the one warm ramp of the scene's palette.
#include "frame.h"
#include "noise.h"
#include "quantize.h"
#include "scenes/palettes.h"

namespace pictures {

namespace {

constexpr int kShore = 132;  // the waterline

// A ridge: its height above the waterline at column x, from octaves of noise along the column.
double ridge(double x, int seed, double base, double amplitude) {
  return base + amplitude * (fractal_noise(x / 90.0, 0.5, 5, seed) - 0.3);
}

// The landscape above the water at (x, y): a shade 0 to 1.
double land(double x, double y) {
  const double sun_x = 215, sun_y = 48;
  const double dx = x - sun_x, dy = (y - sun_y) * 1.2, d = std::sqrt(dx * dx + dy * dy);
  const double far_top = kShore - ridge(x, 3, 50, 70);
  const double near_top = kShore - ridge(x + 400, 8, 14, 40);
  if (y >= near_top) {
    // Near hills: dark woods, a little lighter along their crest where the evening light catches them.
    return 0.2 + 0.12 * fractal_noise(x / 7.0, y / 5.0, 3, 12) + 0.12 * detmath::exp(-(y - near_top) / 3.0);
  }
  if (y >= far_top) {
    // Far peaks: ridges and gullies from folded noise, lit from the sun's side, paler with distance and
    // snow toward the tops.
    auto folded = [](double u, double v) { return 1.0 - std::abs(2.0 * fractal_noise(u / 28.0, v / 18.0, 4, 6) - 1.0); };
    const double f = folded(x, y);
    const double lit = (folded(x + 1, y) - folded(x - 1, y)) * 6.0;
    const double below = (y - far_top) / 45.0;
    const double snow = (f > 0.55 && below < 0.4) ? 0.3 * smoothstep(0.55, 0.8, f) * (1 - below / 0.4) : 0.0;
    return clamp01(0.42 + 0.22 * clamp01(0.5 - lit) + 0.08 * f - 0.1 * below + snow + 0.2 * detmath::exp(-d / 90.0));
  }
  // The sky: light toward the sun, with long drifting clouds.
  double s = 0.45 + 0.4 * detmath::exp(-d / 70.0) + 0.15 * (y / kShore);
  const double cloud = fractal_noise(x / 80.0, y / 14.0, 5, 21);
  s += 0.3 * (smoothstep(0.5, 0.75, cloud) - 0.5 * smoothstep(0.6, 0.9, cloud)) * (1 - y / kShore);
  if (d < 13) s = 1.0;
  return s;
}

bool pine(int x, int y) {
  // A row of pines on the near left shore: triangles of jagged branches on thin trunks.
  for (int t = 0; t < 7; ++t) {
    const double cx = 8 + t * 16 + 6 * lattice(t, 0, 2);
    const double h = 45 + 30 * lattice(t, 1, 2);
    const double top = kShore + 6 - h;
    if (y < top || y > kShore + 8) continue;
    const double half = (y - top) * 0.28 * (0.8 + 0.2 * detmath::sin(y * 1.7 + t));
    if (std::abs(x - cx) < half || (std::abs(x - cx) < 1.2 && y > top)) return true;
  }
  return false;
}

}  // namespace

std::vector<Picture> draw_scene4() {
  const std::uint8_t* pal = scenes::scene4_palette;
  const Ramp sepia(pal, 16, 254);
  Picture p = make_picture("scene4_image", kScreenW, kScreenH, pal);
  for (int y = 0; y < kScreenH; ++y)
    for (int x = 0; x < kScreenW; ++x) {
      double s;
      if (pine(x, y)) {
        s = 0.1;
      } else if (y < kShore) {
        s = land(x, y);
      } else {
        // The lake mirrors the land, darker, broken by faint ripples that widen toward the viewer.
        const double depth = (y - kShore) / static_cast<double>(kScreenH - kShore);
        const double ripple = 2.5 * depth * detmath::sin(y * 1.3 + 3 * fractal_noise(x / 30.0, y / 4.0, 2, 9));
        const double my = 2.0 * kShore - y + ripple;
        s = (my < 0 ? 0.5 : land(x + ripple, my)) * (0.8 - 0.2 * depth);
        s += 0.06 * smoothstep(0.6, 0.8, fractal_noise(x / 25.0, y / 2.0, 2, 15));
        // Reeds on the near shore, bottom left.
        if (x < 70 && y > 185 - 20 * lattice(x, 0, 4) && hash3(x, 0, 5) % 3 == 0) s = 0.14;
      }
      // The print's corners darken.
      const double vx = (x - 160) / 160.0, vy = (y - 100) / 100.0;
      s *= 1.0 - 0.35 * smoothstep(0.6, 1.5, vx * vx + vy * vy);
      pixel(p, x, y) = sepia.pick(s, x, y);
    }
  return {p};
}

}  // namespace pictures
