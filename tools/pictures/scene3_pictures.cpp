// Scene 3: the tunnel's wall and the spinning emblem. The wall is read modulo 256 both ways (across it, 256
// columns go once round the tunnel; down it, the rows go into the depth), so it is built only of things
// that repeat over 256 texels: noise whose lattice wraps, and waves with whole periods. The tunnel flies two
// rows deeper every frame, which near the screen's edge is many pixels; so the wall is made of large shapes
// and soft gradients, glowing amber panels and deep blue ones, that still overlap from one frame to the
// next where fine plates would shimmer. The emblem is a toothed disc whose three blades turn by 40 degrees
// from one frame to the next: a third of their symmetry, so frames 1, 2, 3, 1 turn on without a jump.
#include "pictures.h"
#include "quantize.h"
#include "noise.h"
#include "scenes/palettes.h"

namespace pictures {

namespace {

constexpr int kSize = 256;

Picture tunnel_wall() {
  const std::uint8_t* pal = scenes::scene3_palette;
  const Ramp amber(pal, 0, 95), deep(pal, 112, 121);
  Picture p{"tunnel_texture", kSize, kSize, std::vector<std::uint8_t>(kSize * kSize), pal};
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // Blobs some 64 texels across (four lattice cells round the tunnel and four down it), with a
      // little detail of half that size; amber where the noise is high, blue where it is low.
      const double n = fractal_noise(x / 64.0, y / 64.0, 2, 31, 4);
      const bool warm = n > 0.5;
      // Within a panel the light rises toward its middle, and rings of light pass down the tunnel twice
      // over its 256 rows.
      const double inside = smoothstep(0.0, 0.22, std::abs(n - 0.5));
      const double rings = 0.55 + 0.45 * detmath::cos(kTwoPi * y / 128.0);
      const double sweep = 0.8 + 0.2 * detmath::cos(kTwoPi * (x / 256.0 * 2.0 + y / 256.0));
      const double shade = clamp01((0.15 + 0.85 * inside) * rings * sweep);
      // No dither: in flight its fine pattern would shimmer; the gradients are soft enough to show no bands.
      p.pixels[static_cast<std::size_t>(y * kSize + x)] = warm ? amber.pick(shade, 0, 0) : deep.pick(shade, 0, 0);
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
