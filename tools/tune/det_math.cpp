#include "tune/det_math.h"

#include <cmath>

namespace tune::det {

double sin_cycles(double x) {
  // Reduce to [-0.5, 0.5) cycles, then to [-0.25, 0.25] by sin(pi - a) = sin(a).
  double r = x - std::floor(x + 0.5);
  if (r > 0.25) r = 0.5 - r;
  if (r < -0.25) r = -0.5 - r;
  const double a = r * (2.0 * kPi);  // |a| <= pi/2
  const double a2 = a * a;
  // Taylor series to a^19: the error at pi/2 is below 1e-17.
  double term = a, sum = a;
  for (int n = 1; n <= 9; ++n) {
    term = -term * a2 / static_cast<double>((2 * n) * (2 * n + 1));
    sum += term;
  }
  return sum;
}

double exp(double x) {
  // x = k ln2 + r with |r| <= ln2 / 2; e^r by its series, then scale by 2^k exactly.
  constexpr double kLn2 = 0.69314718055994530942;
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

double exp2(double x) {
  constexpr double kLn2 = 0.69314718055994530942;
  return exp(x * kLn2);
}

std::int16_t to_i16(double x) {
  const double r = x < 0 ? -std::floor(-x + 0.5) : std::floor(x + 0.5);
  if (r > 32767.0) return 32767;
  if (r < -32768.0) return -32768;
  return static_cast<std::int16_t>(r);
}

}  // namespace tune::det
