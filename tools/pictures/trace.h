// Ray casting against spheres and a floor plane, for the still lifes and the flip-book.
#pragma once

#include "canvas.h"

namespace pictures {

struct Ray {
  V3 origin, dir;  // dir has unit length
};

// The distance along `ray` to the sphere, or a negative number on a miss.
inline double hit_sphere(const Ray& ray, V3 centre, double radius) {
  const V3 oc = ray.origin - centre;
  const double b = dot(oc, ray.dir);
  const double c = dot(oc, oc) - radius * radius;
  const double disc = b * b - c;
  if (disc < 0) return -1;
  const double s = std::sqrt(disc);
  const double t = -b - s;
  return t > 1e-6 ? t : (-b + s > 1e-6 ? -b + s : -1);
}

// The distance to the plane y = level, or a negative number when the ray runs away from it.
inline double hit_floor(const Ray& ray, double level) {
  if (std::abs(ray.dir.y) < 1e-9) return -1;
  const double t = (level - ray.origin.y) / ray.dir.y;
  return t > 1e-6 ? t : -1;
}

// A camera at `eye` looking at `target`; (u, v) from -1 to 1 across and down the 320 x 200 screen, whose
// pixels are 1.2 times as tall as wide, so the view is 4:3. `rise` shifts the picture up or down the image
// plane (a view camera's rising front): a camera held level that frames a scene below its eye this way
// keeps the room's upright lines upright on screen instead of leaning them toward a vanishing point.
struct Camera {
  V3 eye, forward, right, up;
  double zoom, rise;
  Camera(V3 from, V3 target, double lens, double shift = 0) : eye(from), zoom(lens), rise(shift) {
    forward = normalize(target - from);
    right = normalize(cross(V3{0, 1, 0}, forward));
    up = cross(forward, right);
  }
  Ray ray(double px, double py) const {
    const double u = (px / 160.0 - 1.0) * (4.0 / 3.0), v = 1.0 - py / 100.0 + rise;
    return {eye, normalize(forward * zoom + right * u + up * v)};
  }
};

}  // namespace pictures
