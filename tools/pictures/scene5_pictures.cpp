// Scene 5: the flip-book. Both of its loops play in one grey room with violet grid lines on the floor
// and the back wall. Loop A (images 0, 1, 2, 3, 4, 5, 6, 10, 11, 14) is a red and white chequered ball
// that bounces once and turns by one chequer per loop; cycle B (images 7, 8, 9, 12, 13, 15) is a green
// cube that turns a quarter turn and bobs once. Each loop's frames are rendered at evenly spaced times
// of its cycle, so the last frame leads into the first without a jump; the cube's four sides look
// alike, so a quarter turn brings it back to where it began.
#include "frame.h"
#include "quantize.h"
#include "scenes/palettes.h"
#include "trace.h"

namespace pictures {

namespace {

constexpr int kLoopA[10] = {0, 1, 2, 3, 4, 5, 6, 10, 11, 14};
constexpr int kCycleB[6] = {7, 8, 9, 12, 13, 15};

// In a tie of samples the earlier wins, so thin lines and rims keep their pixels.
enum Shade { red, white, cube_rim, grid, room, cube_side, cube_top, kShades };

struct Sample {
  int ramp;
  double shade;
};

const V3 kLight = normalize({-0.5, 0.8, -0.45});
constexpr double kWall = 3.5;  // the back wall is the plane z = kWall

struct Ball {
  V3 centre;
  double radius, spin;
};

struct Cube {
  V3 centre;
  double half, yaw, tilt;
};

V3 rotate_y(V3 p, double a) { return {p.x * detmath::cos(a) + p.z * detmath::sin(a), p.y, -p.x * detmath::sin(a) + p.z * detmath::cos(a)}; }
V3 rotate_x(V3 p, double a) { return {p.x, p.y * detmath::cos(a) - p.z * detmath::sin(a), p.y * detmath::sin(a) + p.z * detmath::cos(a)}; }

// The ray's distance to the cube and the hit's normal in the cube's own frame, or a negative distance.
double hit_cube(const Ray& ray, const Cube& c, V3& local_point, V3& local_normal) {
  const V3 o = rotate_x(rotate_y(ray.origin - c.centre, -c.yaw), -c.tilt);
  const V3 d = rotate_x(rotate_y(ray.dir, -c.yaw), -c.tilt);
  double t0 = -1e9, t1 = 1e9;
  int axis = 0;
  double sign = 1;
  const double os[3] = {o.x, o.y, o.z}, ds[3] = {d.x, d.y, d.z};
  for (int i = 0; i < 3; ++i) {
    if (std::abs(ds[i]) < 1e-12) {
      if (std::abs(os[i]) > c.half) return -1;
      continue;
    }
    double a = (-c.half - os[i]) / ds[i], b = (c.half - os[i]) / ds[i];
    double s = -1;
    if (a > b) {
      std::swap(a, b);
      s = 1;
    }
    if (a > t0) {
      t0 = a;
      axis = i;
      sign = s;
    }
    t1 = std::min(t1, b);
  }
  if (t0 > t1 || t0 < 1e-6) return -1;
  local_point = o + d * t0;
  local_normal = {axis == 0 ? sign : 0, axis == 1 ? sign : 0, axis == 2 ? sign : 0};
  return t0;
}

// The room behind everything: a floor and a back wall of pale grey panels with violet lines.
Sample room_at(const Ray& ray, const Ball* ball, const Cube* cube) {
  const double tf = hit_floor(ray, 0.0);
  const double tw = std::abs(ray.dir.z) > 1e-9 ? (kWall - ray.origin.z) / ray.dir.z : -1;
  const bool on_floor = tf > 0 && (tw < 0 || tf < tw);
  const double t = on_floor ? tf : tw;
  const V3 at = ray.origin + ray.dir * t;
  const double u = at.x, v = on_floor ? at.z : at.y;
  const double fu = u * 2 - std::floor(u * 2), fv = v * 2 - std::floor(v * 2);
  const double width = on_floor ? 0.04 + 0.012 * t : 0.08;
  // Shadows: toward the light, does the ray meet the ball or the cube?
  bool shadow = false;
  const Ray to_light{at, kLight};
  if (ball && hit_sphere(to_light, ball->centre, ball->radius) > 0) shadow = true;
  V3 lp, ln;
  if (cube && hit_cube(to_light, *cube, lp, ln) > 0) shadow = true;
  const double base = on_floor ? 0.75 - 0.025 * t : 0.62 + 0.1 * at.y / 3.0;
  const double lit = shadow ? 0.55 : 1.0;
  if (std::min(fu, 1 - fu) < width || std::min(fv, 1 - fv) < width) return {grid, (shadow ? 0.25 : 0.45)};
  return {room, base * lit};
}

Sample ball_sample(const Ray& ray, const Ball& ball) {
  const double t = hit_sphere(ray, ball.centre, ball.radius);
  if (t < 0) return room_at(ray, &ball, nullptr);
  const V3 at = ray.origin + ray.dir * t;
  const V3 n = normalize(at - ball.centre);
  // The chequer: 8 segments of longitude and 8 bands of latitude about a tilted axis, turned by the spin.
  const V3 local = rotate_x(n, 0.35);
  const double lon = detmath::atan2(local.z, local.x) + ball.spin;
  const double lat = detmath::atan2(local.y, std::sqrt(local.x * local.x + local.z * local.z));
  const int a = static_cast<int>(std::floor(lon / (kPi / 4))), b = static_cast<int>(std::floor(lat / (kPi / 8)));
  const bool is_red = ((a + b) & 1) != 0;
  const double d = std::max(0.0, dot(n, kLight));
  const double s = ipow(std::max(0.0, dot(reflect(ray.dir, n), kLight)), 24);
  return {is_red ? red : white, clamp01(0.18 + 0.7 * d + 0.5 * s)};
}

Sample cube_sample(const Ray& ray, const Cube& cube) {
  V3 lp, ln;
  const double t = hit_cube(ray, cube, lp, ln);
  if (t < 0) return room_at(ray, nullptr, &cube);
  const V3 n = rotate_y(rotate_x(ln, cube.tilt), cube.yaw);
  const double d = std::max(0.0, dot(n, kLight));
  const double s = ipow(std::max(0.0, dot(reflect(ray.dir, n), kLight)), 20);
  // Each face carries a raised rim and a square inset.
  const double fx = ln.x != 0 ? lp.y : lp.x, fy = ln.z != 0 ? lp.y : lp.z;
  const double e = std::max(std::abs(fx), std::abs(fy)) / cube.half;
  const double shade = clamp01(0.15 + 0.7 * d + 0.45 * s);
  if (e > 0.84 || (e > 0.44 && e < 0.56)) return {cube_rim, clamp01(shade + 0.15)};
  return {ln.y != 0 ? cube_top : cube_side, shade};
}

template <class Scene>
Picture render(const std::string& name, Scene&& scene) {
  const std::uint8_t* pal = scenes::scene5_palette;
  const Ramp ramps[kShades] = {Ramp(pal, 32, 47),  Ramp(pal, 16, 31),  Ramp(pal, 88, 95),   Ramp(pal, 160, 175),
                               Ramp(pal, 16, 31), Ramp(pal, 96, 111), Ramp(pal, 120, 127)};
  const Camera cam({0, 2.0, -5.5}, {0, 1.4, 0}, 1.6);
  Picture p = make_picture(name, kScreenW, kScreenH, pal);
  for (int y = 0; y < kScreenH; ++y)
    for (int x = 0; x < kScreenW; ++x) {
      int votes[kShades] = {};
      double shades[kShades] = {};
      for (int s = 0; s < 4; ++s) {
        const Sample smp = scene(cam.ray(x + 0.25 + 0.5 * (s & 1), y + 0.25 + 0.5 * (s >> 1)));
        ++votes[smp.ramp];
        shades[smp.ramp] += smp.shade;
      }
      int pick = 0;
      for (int r = 1; r < kShades; ++r)
        if (votes[r] > votes[pick]) pick = r;
      pixel(p, x, y) = ramps[pick].pick(shades[pick] / votes[pick], x, y);
    }
  return p;
}

}  // namespace

std::vector<Picture> draw_scene5() {
  std::vector<Picture> images(16);
  for (int k = 0; k < 10; ++k) {
    const double t = k / 10.0;  // evenly over one bounce
    const Ball ball{{-1.0, 0.95 + 1.7 * std::abs(detmath::sin(kPi * (t + 0.5))), 0.6}, 0.95, t * (kPi / 2)};
    images[static_cast<std::size_t>(kLoopA[k])] =
        render("scene5_images_" + std::to_string(kLoopA[k]), [&](const Ray& r) { return ball_sample(r, ball); });
  }
  for (int j = 0; j < 6; ++j) {
    const double t = j / 6.0;  // evenly over a quarter turn
    const Cube cube{{1.2, 1.6 + 0.2 * detmath::sin(kTwoPi * t), 0.8}, 0.85, t * (kPi / 2) + 0.3, 0.45};
    images[static_cast<std::size_t>(kCycleB[j])] =
        render("scene5_images_" + std::to_string(kCycleB[j]), [&](const Ray& r) { return cube_sample(r, cube); });
  }
  return images;
}

}  // namespace pictures
