// Arithmetic that gives the same bits on every machine. The tune's samples are computed in double precision,
// but only through +, -, *, / and exact operations (floor, ldexp, frexp), which IEEE 754 rounds the same
// way everywhere; the C library's sin, exp and log may differ by an ulp between libraries, and one ulp
// can flip a rounded 16-bit sample, so the few functions we need are written out here.
#pragma once

#include <cstdint>

#include "detmath/detmath.h"

namespace tune::det {

using detmath::exp;
using detmath::exp2;
using detmath::kPi;
using detmath::log2;
using detmath::sin_cycles;

// The nearest integer, halves away from zero, clamped to the 16-bit range.
std::int16_t to_i16(double x);

// A fixed 32-bit xorshift generator: the noise of the drums, the same on every run.
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
  std::uint32_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  // A value in [-1, 1).
  double bipolar() { return static_cast<double>(static_cast<std::int32_t>(next())) / 2147483648.0; }

 private:
  std::uint32_t state_;
};

}  // namespace tune::det
