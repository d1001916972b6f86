// Scene 3: the tunnel's wall and the spinning emblem. The wall is read modulo 256 both ways, so it is
// built only of things that repeat over 256 texels: a grid of 32-texel plates, and noise whose lattice
// wraps. The emblem is a toothed disc whose three blades turn by 40 degrees from one frame to the next:
// a third of their symmetry, so frames 1, 2, 3, 1 turn on without a jump.
#include "pictures.h"
#include "quantize.h"
#include "noise.h"
#include "scenes/palettes.h"

namespace pictures {

namespace {

constexpr int kSize = 256;

Picture tunnel_wall() {
  const std::uint8_t* pal = scenes::scene3_palette;
  const Ramp wall(pal, 0, 95);
  Mask height(kSize, kSize);
  Mask glow(kSize, kSize);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const int px = x / 32, py = y / 32;
      const double lx = (x % 32) + 0.5, ly = (y % 32) + 0.5;
      // Distance from the plate's edge, for the bevel.
      const double edge = std::min(std::min(lx, 32 - lx), std::min(ly, 32 - ly));
      const double bevel = smoothstep(1.0, 5.0, edge);
      // Four kinds of plate, picked by a hash of the plate's place: ribbed, flat, a round vent, sunken.
      const int kind = static_cast<int>(lattice(px, py, 7) * 4.0);
      double h = bevel * 0.7;
      const double rx = lx - 16, ry = ly - 16, rr = std::sqrt(rx * rx + ry * ry);
      if (kind == 0) h += 0.08 * detmath::cos(ly * kTwoPi / 8.0) * smoothstep(3.0, 7.0, edge);
      if (kind == 2 && rr < 11) h -= 0.35 * (0.5 + 0.5 * detmath::cos(rr * kTwoPi / 4.0)) * smoothstep(11.0, 9.0, rr);
      if (kind == 3) h -= 0.3 * smoothstep(5.0, 7.0, edge);
      // Rivets in the four corners.
      for (double cx : {6.0, 26.0})
        for (double cy : {6.0, 26.0}) {
          const double d2 = (lx - cx) * (lx - cx) + (ly - cy) * (ly - cy);
          if (d2 < 6.0) h += 0.25 * std::sqrt(1.0 - d2 / 6.0);
        }
      // Wear: fine noise on the plates.
      h += 0.08 * (fractal_noise(x / 16.0, y / 16.0, 4, 11, 16) - 0.5);
      height.at(x, y) = h;
      // The seams between plates glow.
      glow.at(x, y) = 1.0 - smoothstep(0.0, 2.5, edge);
    }
  Picture p{"tunnel_texture", kSize, kSize, std::vector<std::uint8_t>(kSize * kSize), pal};
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // Lit from the upper left, with the height map read around the wrap.
      const double dx = (height.wrapped(x + 1, y) - height.wrapped(x - 1, y)) * 6.0;
      const double dy = (height.wrapped(x, y + 1) - height.wrapped(x, y - 1)) * 6.0;
      const V3 n = normalize({-dx, -dy, 1.0});
      const V3 l = normalize({-0.6, -0.7, 0.8});
      const double diffuse = std::max(0.0, dot(n, l));
      const double spec = ipow(std::max(0.0, dot(n, normalize(l + V3{0, 0, 1}))), 24);
      const double rust = fractal_noise(x / 32.0, y / 32.0, 3, 23, 8);
      double shade = 0.02 + 0.6 * diffuse * (0.45 + 0.7 * rust) + 0.4 * spec;
      const double g = glow.at(x, y);
      shade = std::max(shade, g * g);
      p.pixels[static_cast<std::size_t>(y * kSize + x)] = wall.pick(shade, x, y);
    }
  return p;
}

// The emblem, frame 0 to 2.
Picture emblem(int frame) {
  const std::uint8_t* pal = scenes::scene3_palette;
  const Colours rim_colours(pal, {{96, 98}, {112, 121}});
  const Colours plate_colours(pal, {{99, 111}, {122, 127}, {112, 121}});
  const Colours blade_colours(pal, {{1, 95}, {128, 153}});
  const double turn = frame * kTwoPi / 9.0;  // 40 degrees a frame
  const V3 light = normalize({-0.5, -0.6, 0.8});
  Picture p{"square_texture_" + std::to_string(frame + 1), kSize, kSize, std::vector<std::uint8_t>(kSize * kSize, 0), pal};
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const double cx = x + 0.5 - 128, cy = y + 0.5 - 128;
      const double r = std::sqrt(cx * cx + cy * cy);
      const double a = detmath::atan2(cy, cx);
      // Twelve teeth around the rim.
      const double tooth = smoothstep(-0.3, 0.3, detmath::cos(12 * a));
      const double outer = 112 + 10 * tooth;
      if (r > outer) continue;
      std::uint8_t index;
      if (r > 92) {
        // The rim: a rounded ring of blue metal.
        const double t = (r - 92) / (outer - 92);
        const double bulge = detmath::sin(kPi * t);
        const V3 radial = {cx / r, cy / r, 0};
        const V3 n = normalize(radial * detmath::cos(kPi * t) * -1.5 + V3{0, 0, bulge + 0.35});
        const double d = std::max(0.0, dot(n, light));
        const double s = ipow(std::max(0.0, dot(n, normalize(light + V3{0, 0, 1}))), 20);
        const Rgb base{6, 17, 46};
        const Rgb c = base * (0.35 + 0.85 * d) + Rgb{63, 63, 63} * (0.8 * s);
        index = rim_colours.pick(c, x, y);
      } else {
        // Three curved blades over a grey plate; the blades turn with the frame.
        const double blade_angle = a - turn + 0.012 * r;  // curved: the angle drifts with the radius
        const double wave = detmath::cos(3 * blade_angle);
        const double blade = smoothstep(0.15, 0.35, wave) * (1.0 - smoothstep(84, 90, r)) * smoothstep(20, 26, r);
        // The blade's surface tilts across its width; the hub is a dome.
        if (r < 26) {
          const double z = std::sqrt(std::max(0.0, 26 * 26 - r * r)) / 26;
          const V3 n = normalize({cx / 26, cy / 26, z + 0.2});
          const double d = std::max(0.0, dot(n, light));
          const double s = ipow(std::max(0.0, dot(n, normalize(light + V3{0, 0, 1}))), 30);
          index = blade_colours.pick(Rgb{50, 22, 2} * (0.3 + 0.9 * d) + Rgb{63, 60, 30} * s, x, y);
        } else if (blade > 0.5) {
          const double tilt = detmath::sin(3 * blade_angle);
          const V3 n = normalize({-tilt * cy / r * 0.8, tilt * cx / r * 0.8, 1.0});
          const double d = std::max(0.0, dot(n, light));
          const double s = ipow(std::max(0.0, dot(n, normalize(light + V3{0, 0, 1}))), 16);
          index = blade_colours.pick(Rgb{56, 26, 3} * (0.25 + 0.85 * d) + Rgb{63, 58, 20} * (0.7 * s), x, y);
        } else {
          // The plate, shadowed beside the blades.
          const double shadow = smoothstep(0.0, 0.3, detmath::cos(3 * (blade_angle - 0.12)));
          const double g = 30 - 6 * shadow * smoothstep(20, 30, r);
          index = plate_colours.pick(Rgb{g, g, g + 1}, x, y);
        }
      }
      p.pixels[static_cast<std::size_t>(y * kSize + x)] = index;
    }
  return p;
}

}  // namespace

std::vector<Picture> draw_scene3() {
  return {emblem(0), emblem(1), emblem(2), tunnel_wall()};
}

}  // namespace pictures
