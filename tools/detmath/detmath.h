// Elementary functions that give the same bits on every machine, for the generators of the show's data.
// They use only +, -, *, / and exact operations (floor, ldexp, frexp), which IEEE 754 rounds the same way
// everywhere; the C library's sin, exp, log and atan may differ in their last bit between library
// versions, and one bit is enough to flip a rounded sample or a dithered pixel.
#pragma once

namespace detmath {

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kTwoPi = 2.0 * kPi;

// sin(2 pi x) for any x: x counts whole cycles (reduced exactly, so large x lose nothing).
double sin_cycles(double x);
// sin and cos of an angle in radians.
double sin(double x);
double cos(double x);
// e^x (0 below -700).
double exp(double x);
// log base 2 of x > 0, and 2^x.
double log2(double x);
double exp2(double x);
// Arc tangent in (-pi/2, pi/2), and of y/x in (-pi, pi] by the signs of both.
double atan(double x);
double atan2(double y, double x);

}  // namespace detmath
