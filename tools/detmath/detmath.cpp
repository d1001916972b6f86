#include "detmath/detmath.h"

#include <cmath>

namespace detmath {
namespace {

constexpr double kLn2 = 0.69314718055994530942;

// atan for |x| <= tan(pi/8) by its series.
double atan_core(double x) {
  const double x2 = x * x;
  double p = x, sum = x;
  for (int k = 1; k <= 24; ++k) {
    p *= -x2;
    sum += p / (2 * k + 1);
  }
  return sum;
}

}  // namespace

double sin_cycles(double x) {
  // Reduce to [-0.5, 0.5) cycles, then to [-0.25, 0.25] by sin(pi - a) = sin(a).
  double r = x - std::floor(x + 0.5);
  if (r > 0.25) r = 0.5 - r;
  if (r < -0.25) r = -0.5 - r;
  const double a = r * kTwoPi;  // |a| <= pi/2
  const double a2 = a * a;
  // Taylor series to a^19: the error at pi/2 is below 1e-17.
  double term = a, sum = a;
  for (int n = 1; n <= 9; ++n) {
    term = -term * a2 / static_cast<double>((2 * n) * (2 * n + 1));
    sum += term;
  }
  return sum;
}

double sin(double x) { return sin_cycles(x / kTwoPi); }

double cos(double x) { return sin_cycles(x / kTwoPi + 0.25); }

double exp(double x) {
  if (x < -700) return 0.0;
  // x = k ln2 + r with |r| <= ln2 / 2; e^r by its series, then scale by 2^k exactly.
  const double k = std::floor(x / kLn2 + 0.5);
  const double r = x - k * kLn2;
  double term = 1.0, sum = 1.0;
  for (int n = 1; n <= 16; ++n) {
    term = term * r / static_cast<double>(n);
    sum += term;
  }
  return std::ldexp(sum, static_cast<int>(k));
}

double log2(double x) {
  // x = m 2^e with m in [0.5, 1); ln m = 2 atanh(z), z = (m - 1) / (m + 1), |z| <= 1/3.
  int e = 0;
  const double m = std::frexp(x, &e);
  const double z = (m - 1.0) / (m + 1.0);
  const double z2 = z * z;
  double power = z, sum = 0.0;
  for (int n = 0; n < 40; ++n) {
    sum += power / static_cast<double>(2 * n + 1);
    power *= z2;
  }
  constexpr double kLog2e = 1.44269504088896340736;
  return static_cast<double>(e) + 2.0 * sum * kLog2e;
}

double exp2(double x) { return exp(x * kLn2); }

double atan(double x) {
  const bool negative = x < 0;
  if (negative) x = -x;
  double r;
  if (x > 1.0) {
    r = kPi / 2 - atan(1.0 / x);
  } else if (x > 0.41421356237309504880) {  // tan(pi/8): fold by atan x = pi/4 + atan((x-1)/(x+1))
    r = kPi / 4 + atan_core((x - 1.0) / (x + 1.0));
  } else {
    r = atan_core(x);
  }
  return negative ? -r : r;
}

double atan2(double y, double x) {
  if (x > 0) return atan(y / x);
  if (x < 0) return y >= 0 ? atan(y / x) + kPi : atan(y / x) - kPi;
  if (y > 0) return kPi / 2;
  if (y < 0) return -kPi / 2;
  return 0.0;
}

}  // namespace detmath
