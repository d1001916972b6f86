// Elementary functions computed from + - * / and sqrt only, so that a picture comes out the same to the
// byte on every machine: the C library's sin, exp and atan2 may differ in their last bit from one library
// version to the next, and a last bit is enough to move a dithered pixel.
#pragma once

#include <cmath>

namespace pictures {

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kTwoPi = 2.0 * kPi;

// sin on [-pi/2, pi/2] by its Taylor series to x^19: error below 1e-15 there.
inline double sin_core(double x) {
  const double x2 = x * x;
  double term = x, sum = x;
  for (int k = 1; k <= 9; ++k) {
    term *= -x2 / static_cast<double>((2 * k) * (2 * k + 1));
    sum += term;
  }
  return sum;
}

inline double dsin(double x) {
  x -= kTwoPi * std::floor(x / kTwoPi + 0.5);  // now in [-pi, pi]
  if (x > kPi / 2) x = kPi - x;
  if (x < -kPi / 2) x = -kPi - x;
  return sin_core(x);
}

inline double dcos(double x) { return dsin(x + kPi / 2); }

// exp by x = k ln 2 + r with |r| <= ln2 / 2 and a Taylor series of r; ldexp scales exactly.
inline double dexp(double x) {
  if (x < -700) return 0.0;
  constexpr double ln2 = 0.69314718055994530942;
  const double k = std::floor(x / ln2 + 0.5);
  const double r = x - k * ln2;
  double term = 1.0, sum = 1.0;
  for (int i = 1; i <= 16; ++i) {
    term *= r / i;
    sum += term;
  }
  return std::ldexp(sum, static_cast<int>(k));
}

// atan for |x| <= tan(pi/8) by its series; wider arguments are folded into that range.
inline double atan_core(double x) {
  const double x2 = x * x;
  double p = x, sum = x;
  for (int k = 1; k <= 24; ++k) {
    p *= -x2;
    sum += p / (2 * k + 1);
  }
  return sum;
}

inline double datan(double x) {
  const bool neg = x < 0;
  if (neg) x = -x;
  double r;
  if (x > 1.0) {
    r = kPi / 2 - datan(1.0 / x);
  } else if (x > 0.41421356237309504880) {
    r = kPi / 4 + atan_core((x - 1.0) / (x + 1.0));
  } else {
    r = atan_core(x);
  }
  return neg ? -r : r;
}

inline double datan2(double y, double x) {
  if (x > 0) return datan(y / x);
  if (x < 0) return y >= 0 ? datan(y / x) + kPi : datan(y / x) - kPi;
  if (y > 0) return kPi / 2;
  if (y < 0) return -kPi / 2;
  return 0.0;
}

inline double ipow(double b, int e) {
  double r = 1.0;
  while (e > 0) {
    if (e & 1) r *= b;
    b *= b;
    e >>= 1;
  }
  return r;
}

inline double clamp01(double v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }
inline double mix(double a, double b, double t) { return a + (b - a) * t; }
inline double smoothstep(double e0, double e1, double x) {
  const double t = clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

}  // namespace pictures
