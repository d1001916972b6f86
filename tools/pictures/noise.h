// Deterministic noise: an integer hash, value noise on a lattice that may wrap, and octaves of it.
#pragma once

#include <cstdint>

#include "detmath.h"

namespace pictures {

inline std::uint32_t hash32(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

inline std::uint32_t hash3(int x, int y, int seed) {
  return hash32(static_cast<std::uint32_t>(x) * 0x9E3779B1U ^ hash32(static_cast<std::uint32_t>(y) + 0x632BE5ABU) ^
                hash32(static_cast<std::uint32_t>(seed) * 0x85EBCA77U));
}

// A value in [0, 1) for the lattice point (x, y).
inline double lattice(int x, int y, int seed) { return (hash3(x, y, seed) >> 8) * (1.0 / 16777216.0); }

// Smoothly interpolated lattice values. With period > 0 the lattice repeats every `period` cells in both
// directions, so the noise tiles.
inline double value_noise(double x, double y, int seed, int period = 0) {
  const double fx = std::floor(x), fy = std::floor(y);
  int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
  const double tx = x - fx, ty = y - fy;
  const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
  int x1 = x0 + 1, y1 = y0 + 1;
  if (period > 0) {
    x0 = ((x0 % period) + period) % period;
    y0 = ((y0 % period) + period) % period;
    x1 = (x0 + 1) % period;
    y1 = (y0 + 1) % period;
  }
  const double a = lattice(x0, y0, seed), b = lattice(x1, y0, seed);
  const double c = lattice(x0, y1, seed), d = lattice(x1, y1, seed);
  return mix(mix(a, b, sx), mix(c, d, sx), sy);
}

// Octaves of value noise, each twice the frequency and half the weight of the one before; about [0, 1].
inline double fractal_noise(double x, double y, int octaves, int seed, int period = 0) {
  double sum = 0, weight = 0.5, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += weight * value_noise(x, y, seed + o * 101, period);
    norm += weight;
    x *= 2;
    y *= 2;
    if (period > 0) period *= 2;
    weight *= 0.5;
  }
  return sum / norm;
}

}  // namespace pictures
