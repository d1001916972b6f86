// A displayed frame as a picture: the DAC's 6-bit colours widened to 8 bits, each pixel looked up in them,
// and the 320 x 200 picture scaled to a 4:3 size with sharp pixels, the way the window shows it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pc/machine.h"

namespace host {

struct ImageSize {
  int width = 0;
  int height = 0;
  bool operator==(const ImageSize&) const = default;
};

// 6-bit DAC value to 8 bits, rounded (63 -> 255).
constexpr std::uint8_t dac_to_8bit(std::uint8_t v) { return static_cast<std::uint8_t>((v * 255 + 31) / 63); }

using RgbPalette = std::array<std::array<std::uint8_t, 3>, 256>;
RgbPalette rgb_palette(const std::uint8_t* dac);

// 320 x 200 x 3 bytes, row-major, red, green, blue. In text mode the show draws nothing and the picture
// is black (the text screen is not in the 64,000 bytes at 0xA0000).
std::vector<std::uint8_t> frame_to_rgb(const pc::DisplayedFrame& frame);

// Where a 4:3 picture goes in a target of width x height: as large as fits, centred, the rest black bars
// (left and right on a wide target, top and bottom on a tall one).
struct Rect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  bool operator==(const Rect&) const = default;
};
Rect letterbox(int width, int height);

// Whole-multiple scale factors of the intermediate picture for a target size: each at least the target
// over the source, so that the smooth step after it only ever shrinks.
int sharp_factor(int target, int source);

// Where one target pixel samples along one axis, for the scale below: two source pixels and the second
// one's weight (0-256), per target pixel.
struct ScaleTap {
  int a, b, weight;
};
std::vector<ScaleTap> scale_taps(int target, int source);

// Scales a 320 x 200 RGB picture to size: each pixel repeated sharp_factor times each way, then a bilinear
// resample to the target. Pixels stay crisp squares of nearly equal size, with a one-pixel blend at most
// between neighbours.
std::vector<std::uint8_t> scale_sharp(const std::vector<std::uint8_t>& rgb, ImageSize size);

// Where red, green and blue go in a 32-bit pixel (each shift a whole byte: 0, 8, 16 or 24), and the bits
// of the fourth byte, set in every pixel (an opaque alpha, or none).
struct PixelLayout {
  int red_shift = 16;
  int green_shift = 8;
  int blue_shift = 0;
  std::uint32_t fill = 0xFF000000u;  // the default: 32-bit ARGB, opaque
};

// The 256 colours as 32-bit pixels in layout.
std::array<std::uint32_t, 256> layout_pixels(const RgbPalette& palette, PixelLayout layout);

}  // namespace host
