#include "host/icon.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace host {
namespace {

IconColour mix(IconColour x, IconColour y, double t) {
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

constexpr double kPi = 3.14159265358979323846;

}  // namespace

IconColour icon_colour_at(double u, double v) {
  // Rounded square: outside it, nothing.
  const double radius = 0.19, inset = 0.03;
  const double qx = std::max(std::abs(u - 0.5) - (0.5 - inset - radius), 0.0);
  const double qy = std::max(std::abs(v - 0.5) - (0.5 - inset - radius), 0.0);
  if (qx * qx + qy * qy > radius * radius) return {};

  const IconColour sky = mix({0.07, 0.03, 0.20, 1}, {0.22, 0.04, 0.16, 1}, v);
  // The tunnel, seen down its length: depth grows as 1 / distance from the vanishing point.
  const double cx = 0.5, cy = 0.47;
  const double dx = u - cx, dy = v - cy;
  const double d = std::sqrt(dx * dx + dy * dy);
  if (d < 0.015) return {1.0, 0.95, 0.80, 1};
  const double depth = 0.16 / d;  // 1 at the rim of the tunnel's mouth (d = 0.16 .. 0.45)
  if (d > 0.44) return sky;
  const double angle = std::atan2(dy, dx) / (2 * kPi) + 0.5;  // 0 .. 1 around
  const int ring = static_cast<int>(std::floor(depth * 2.5));
  const int segment = static_cast<int>(std::floor(angle * 12 + depth * 0.9));
  const bool light = ((ring + segment) & 1) != 0;
  const IconColour hot{1.0, 0.62, 0.12, 1}, deep{0.55, 0.08, 0.30, 1};
  IconColour tile = light ? hot : deep;
  // Fog toward the far end, glowing white-yellow at the centre; a dark seam at the mouth.
  const double fog = std::clamp((depth - 1.0) / 9.0, 0.0, 1.0);
  tile = mix(tile, {1.0, 0.90, 0.55, 1}, fog * fog);
  const double mouth = std::clamp((0.44 - d) / 0.02, 0.0, 1.0);
  return mix(sky, tile, mouth);
}

std::vector<std::uint8_t> draw_icon(int size) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4);
  constexpr int kSub = 4;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      IconColour sum;
      for (int sy = 0; sy < kSub; ++sy) {
        for (int sx = 0; sx < kSub; ++sx) {
          const IconColour c = icon_colour_at((x + (sx + 0.5) / kSub) / size, (y + (sy + 0.5) / kSub) / size);
          // Premultiplied, so that edge pixels blend to the right colour.
          sum.r += c.r * c.a;
          sum.g += c.g * c.a;
          sum.b += c.b * c.a;
          sum.a += c.a;
        }
      }
      std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * size + x) * 4];
      const double a = sum.a / (kSub * kSub);
      const auto to8 = [](double c) { return static_cast<std::uint8_t>(std::lround(std::clamp(c, 0.0, 1.0) * 255)); };
      p[0] = to8(a > 0 ? sum.r / sum.a : 0);
      p[1] = to8(a > 0 ? sum.g / sum.a : 0);
      p[2] = to8(a > 0 ? sum.b / sum.a : 0);
      p[3] = to8(a);
    }
  }
  return rgba;
}

}  // namespace host
