// Small numeric helpers of the picture makers. Their elementary functions come from detmath, which gives
// the same bits on every machine, so that a picture comes out the same to the byte everywhere.
#pragma once

#include <cmath>

#include "detmath/detmath.h"

namespace pictures {

using detmath::kPi;
using detmath::kTwoPi;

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
