// Scene 5: the flip-book. A carousel of nine chequered balls glides round a ring in a grey room with violet
// grid lines on the floor and the back wall; each ball dips to the floor at the front of the ring and rises
// a little over the back, turning as it goes. The balls take their colour from where they are on the ring,
// red at the front and blue at the back (dithered between at the sides), so neighbours are told apart and each ball's
// colour changes only slowly as it travels.
//
// The book shows loop A (images 0, 1, 2, 3, 4, 5, 6, 10, 11, 14) on its own, and in its middle stretch
// weaves cycle B (7, 8, 9, 12, 13, 15) in between loop A's images: A0 B0 A1 B1 ... with B running on from
// pass to pass. Every picture is drawn from one number, the ring's phase: one phase (a ninth of a lap)
// moves each ball to where the one ahead of it was, and the colours belong to the places, so phases one
// apart give the same picture. Following the woven order, image B_j comes after A_k for k = j mod 3,
// j mod 3 + 3 and j mod 3 + 6, so it must lie between loop A's phases k and k + 1 for all three of those k
// at once. Loop A steps about 0.3 phase a picture, so three steps come to about one phase, the same picture
// again; its ten phases below are spaced a little unevenly (chosen by least squares: even steps against
// each B phase's distance from the middle of its pairs) so that one B phase per residue sits between each
// of its three pairs, 30% to 70% of the way across. The woven stretch then plays the same balls at half
// speed with twice the pictures: a slow-motion passage of one animation, not a second one. B_j and B_j+3
// serve the same pairs, so they are the same picture. A step of 0.3 phase moves a ball about a quarter
// of its width: the carousel glides.
#include <array>

#include "frame.h"
#include "quantize.h"
#include "scenes/palettes.h"
#include "trace.h"

namespace pictures {

namespace {

constexpr int kLoopA[10] = {0, 1, 2, 3, 4, 5, 6, 10, 11, 14};
constexpr int kCycleB[6] = {7, 8, 9, 12, 13, 15};

// Ring phases, a phase being a ninth of a lap: loop A covers three in ten pictures.
constexpr double kLoopAPhase[10] = {0.000, 0.266, 0.564, 0.894, 1.228, 1.549, 1.883, 2.212, 2.511, 2.777};
constexpr double kCycleBPhase[3] = {0.081, 0.388, 0.696};

// In a tie of samples the earlier wins, so thin lines keep their pixels.
enum Shade { red, white, grid, room, blue, kShades };

struct Sample {
  int ramp;
  double shade;
  double redness = 1;  // for a ball's coloured squares: how much of them the red ramp takes, the rest blue
};

const V3 kLight = normalize({-0.5, 0.8, -0.45});

// The room is laid out on the screen's own pixels: with the camera level (its view lowered by the lens's
// rise instead of by tilting it) the back wall faces the screen square on, one unit of it is 20 pixels
// across and 16 2/3 rows down, and its grid lines fall whole on pixel columns and rows, 2 wide and 2 high,
// every 10 columns and every 8 rows. Lines drawn at fractional pixel places would step and kink.
constexpr double kEyeY = 2.0, kEyeZ = -5.5, kLens = 1.6;
constexpr double kWall = 4.1;                             // the back wall is the plane z = kWall, 9.6 from the eye
constexpr double kRise = -0.49 / 3.0;                     // the foot of the wall on the top edge of row 117
constexpr double kColumnPitch = 0.5, kColumnHalf = 0.05;  // 10 columns apart, 2 wide, centred on column edges
constexpr double kRowPitch = 0.48, kRowHalf = 0.06;       // 8 rows apart, 2 high

V3 rotate_x(V3 p, double a) {
  return {p.x, p.y * detmath::cos(a) - p.z * detmath::sin(a), p.y * detmath::sin(a) + p.z * detmath::cos(a)};
}

struct Ball {
  V3 centre;
  double spin;
  double redness;
};

constexpr int kBalls = 9;
constexpr double kRadius = 0.62, kBounce = 0.8;
constexpr double kRingX = 1.55, kRingZ = 1.4, kRingCentreZ = 0.9;

// The balls at a ring phase: ball i has gone (phase + i) / 9 of a lap from the front of the ring. A ball
// touches the floor at the front of the ring and is highest at the back; it turns once a lap.
std::array<Ball, kBalls> balls_at(double phase) {
  std::array<Ball, kBalls> out{};
  for (int i = 0; i < kBalls; ++i) {
    const double lap = (phase + i) / kBalls;
    const double a = kTwoPi * lap;
    const double height = kRadius + kBounce * std::abs(detmath::sin(kPi * lap));
    out[static_cast<std::size_t>(i)] = {{kRingX * detmath::sin(a), height, kRingCentreZ - kRingZ * detmath::cos(a)},
                                        -a, smoothstep(-0.35, 0.35, detmath::cos(a))};
  }
  return out;
}

// The nearest ball along the ray, or -1.
int nearest_ball(const Ray& ray, const std::array<Ball, kBalls>& balls, double& t_hit) {
  int hit = -1;
  t_hit = 1e30;
  for (int i = 0; i < kBalls; ++i) {
    const double t = hit_sphere(ray, balls[static_cast<std::size_t>(i)].centre, kRadius);
    if (t > 0 && t < t_hit) {
      t_hit = t;
      hit = i;
    }
  }
  return hit;
}

bool on_line(double coord, double pitch, double offset, double half) {
  const double f = (coord - offset) / pitch;
  return std::abs(f - std::round(f)) * pitch < half;
}

// The room behind the balls: a floor and a back wall of pale grey panels with violet lines.
Sample room_at(const Ray& ray, const std::array<Ball, kBalls>& balls) {
  const double tf = hit_floor(ray, 0.0);
  const double tw = std::abs(ray.dir.z) > 1e-9 ? (kWall - ray.origin.z) / ray.dir.z : -1;
  const bool on_floor = tf > 0 && (tw < 0 || tf < tw);
  const double t = on_floor ? tf : tw;
  const V3 at = ray.origin + ray.dir * t;
  bool line;
  if (on_floor) {
    // The floor's lines meet the wall's at its foot; they widen with distance so the far ones hold up.
    const double half = 0.02 + 0.006 * t;
    line = on_line(at.x, kColumnPitch, 0.0, half) || on_line(at.z, kColumnPitch, kWall, half);
  } else {
    line = on_line(at.x, kColumnPitch, 0.0, kColumnHalf) || on_line(at.y, kRowPitch, 0.0, kRowHalf);
  }
  double t_ball;
  const bool shadow = nearest_ball(Ray{at, kLight}, balls, t_ball) >= 0;
  if (line) return {grid, shadow ? 0.25 : 0.45};
  const double base = on_floor ? 0.75 - 0.025 * t : 0.62 + 0.1 * at.y / 3.0;
  return {room, base * (shadow ? 0.55 : 1.0)};
}

Sample sample(const Ray& ray, const std::array<Ball, kBalls>& balls) {
  double t;
  const int i = nearest_ball(ray, balls, t);
  if (i < 0) return room_at(ray, balls);
  const Ball& ball = balls[static_cast<std::size_t>(i)];
  const V3 at = ray.origin + ray.dir * t;
  const V3 n = normalize(at - ball.centre);
  // The chequer: 6 segments of longitude and 6 bands of latitude about a tilted axis, turned by the spin.
  const V3 local = rotate_x(n, 0.35);
  const double lon = detmath::atan2(local.z, local.x) + ball.spin;
  const double lat = detmath::atan2(local.y, std::sqrt(local.x * local.x + local.z * local.z));
  const int a = static_cast<int>(std::floor(lon / (kPi / 3))), b = static_cast<int>(std::floor(lat / (kPi / 6)));
  const bool is_red = ((a + b) & 1) != 0;
  // Lit by the lamp, darkened where another ball stands between.
  double t_other;
  const bool shaded = nearest_ball(Ray{at + n * 1e-4, kLight}, balls, t_other) >= 0;
  const double d = shaded ? 0.0 : std::max(0.0, dot(n, kLight));
  const double s = shaded ? 0.0 : ipow(std::max(0.0, dot(reflect(ray.dir, n), kLight)), 24);
  return {is_red ? red : white, clamp01(0.18 + 0.7 * d + 0.5 * s), ball.redness};
}

Picture render(const std::string& name, double phase) {
  const std::uint8_t* pal = scenes::scene5_palette;
  const Ramp ramps[kShades] = {Ramp(pal, 32, 47), Ramp(pal, 16, 31), Ramp(pal, 160, 175), Ramp(pal, 16, 31),
                               Ramp(pal, 144, 159)};
  const Camera cam({0, kEyeY, kEyeZ}, {0, kEyeY, 0}, kLens, kRise);
  const std::array<Ball, kBalls> balls = balls_at(phase);
  Picture p = make_picture(name, kScreenW, kScreenH, pal);
  for (int y = 0; y < kScreenH; ++y)
    for (int x = 0; x < kScreenW; ++x) {
      int votes[kShades] = {};
      double shades[kShades] = {};
      double redness = 0;
      for (int s = 0; s < 4; ++s) {
        const Sample smp = sample(cam.ray(x + 0.25 + 0.5 * (s & 1), y + 0.25 + 0.5 * (s >> 1)), balls);
        ++votes[smp.ramp];
        shades[smp.ramp] += smp.shade;
        if (smp.ramp == red) redness += smp.redness;
      }
      int pick = 0;
      for (int r = 1; r < kShades; ++r)
        if (votes[r] > votes[pick]) pick = r;
      // A coloured square between red and blue: the Bayer threshold shares its pixels out.
      if (pick == red && redness / votes[red] < bayer(x, y)) {
        shades[blue] = shades[red], votes[blue] = votes[red];
        pick = blue;
      }
      pixel(p, x, y) = ramps[pick].pick(shades[pick] / votes[pick], x, y);
    }
  return p;
}

}  // namespace

std::vector<Picture> draw_scene5() {
  std::vector<Picture> images(16);
  for (int k = 0; k < 10; ++k) {
    const int n = kLoopA[k];
    images[static_cast<std::size_t>(n)] = render("scene5_images_" + std::to_string(n), kLoopAPhase[k]);
  }
  for (int j = 0; j < 6; ++j) {
    const int n = kCycleB[j];
    images[static_cast<std::size_t>(n)] = render("scene5_images_" + std::to_string(n), kCycleBPhase[j % 3]);
  }
  return images;
}

}  // namespace pictures
