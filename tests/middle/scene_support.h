// Small things the scene tests of the middle of the show share: the fixture music's timing and pictures
// whose every pixel is non-zero, so that a black pixel on the screen is always the scene's own.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/clock.h"
#include "pc/pc.h"
#include "support/timing.h"

namespace middle_test {

using testing_support::kFramePeriod;
using testing_support::kRow;
using testing_support::kTick;
// A whole frame through the bus.
constexpr pc::Nanos kFrameCopy = 64'000 * pc::cost::vram_byte;

// A picture of width x height with pixels 1 to 255, varying along rows and columns; seed tells pictures
// apart.
inline std::vector<std::uint8_t> picture(int width, int height, int seed) {
  std::vector<std::uint8_t> p(static_cast<std::size_t>(width * height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      p[static_cast<std::size_t>(y * width + x)] = static_cast<std::uint8_t>((x + 3 * y + 41 * seed) % 255 + 1);
  return p;
}

inline std::vector<std::uint8_t> vram_now() {
  const std::uint8_t* v = pc::machine().vram();
  return {v, v + pc::kFrameBytes};
}

inline std::vector<std::uint8_t> dac_now() {
  const std::uint8_t* d = pc::machine().dac();
  return {d, d + pc::kPaletteBytes};
}

inline std::vector<std::uint8_t> bytes(const std::uint8_t* p, std::size_t n) { return {p, p + n}; }

}  // namespace middle_test
