/*
 * Turns computed sample values into storable integers.
 */
#include "tune/det_math.h"

#include <cmath>

namespace tune::det {

// Negatives are mirrored around floor, so -2.5 gives -3; clamping comes first because an
// out-of-range cast is undefined.
std::int16_t to_i16(double x) {
  const double r = x < 0 ? -std::floor(-x + 0.5) : std::floor(x + 0.5);
  if (r > 32767.0) return 32767;
  if (r < -32768.0) return -32768;
  return static_cast<std::int16_t>(r);
}

}  // namespace tune::det
