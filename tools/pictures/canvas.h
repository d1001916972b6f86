// The working surfaces of the picture makers: grids of shades, masks and colours, and small vectors.
#pragma once

#include <cstdint>
#include <vector>

#include "detmath.h"

namespace pictures {

template <class T>
struct Grid {
  int w = 0, h = 0;
  std::vector<T> v;
  Grid() = default;
  Grid(int width, int height, T fill = T{}) : w(width), h(height), v(static_cast<std::size_t>(width * height), fill) {}
  T& at(int x, int y) { return v[static_cast<std::size_t>(y * w + x)]; }
  const T& at(int x, int y) const { return v[static_cast<std::size_t>(y * w + x)]; }
  // Outside the grid reads as the nearest edge cell.
  const T& clamped(int x, int y) const {
    x = x < 0 ? 0 : (x >= w ? w - 1 : x);
    y = y < 0 ? 0 : (y >= h ? h - 1 : y);
    return at(x, y);
  }
  // Outside the grid reads modulo its size (for textures that wrap).
  const T& wrapped(int x, int y) const {
    x %= w;
    y %= h;
    if (x < 0) x += w;
    if (y < 0) y += h;
    return at(x, y);
  }
};

using Mask = Grid<double>;          // coverage or height, 0 to 1
using Indexed = Grid<std::uint8_t>;  // palette indices

// A colour in the DAC's units, 0 to 63 a component.
struct Rgb {
  double r = 0, g = 0, b = 0;
};
inline Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline Rgb operator-(Rgb a, Rgb b) { return {a.r - b.r, a.g - b.g, a.b - b.b}; }
inline Rgb operator*(Rgb a, double s) { return {a.r * s, a.g * s, a.b * s}; }
inline Rgb lerp(Rgb a, Rgb b, double t) { return a + (b - a) * t; }
inline double luminance(Rgb c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b; }

struct V3 {
  double x = 0, y = 0, z = 0;
};
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline double length(V3 a) { return std::sqrt(dot(a, a)); }
inline V3 normalize(V3 a) {
  const double l = length(a);
  return l > 0 ? a * (1.0 / l) : V3{0, 0, 1};
}
inline V3 reflect(V3 d, V3 n) { return d - n * (2.0 * dot(d, n)); }

// Mask operations.
Mask blur(const Mask& m, int radius, int passes = 2);  // repeated box blur, edges clamped
Mask dilate(const Mask& m, int radius);                // max over a disc
Mask shifted(const Mask& m, int dx, int dy);           // moved, new cells 0
Mask max_of(const Mask& a, const Mask& b);

// Lighting of a height field: the diffuse and specular terms at each cell, for a light from `light`
// (pointing from the surface toward the light), the viewer straight above.
struct Lit {
  double diffuse = 0, specular = 0;
};
Lit light_height(const Mask& height, int x, int y, double relief, V3 light, int shininess);

}  // namespace pictures
