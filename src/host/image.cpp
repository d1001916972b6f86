/*
 * Turns a frame of palette indexes into RGB bytes and scales them with integer arithmetic.
 * scale_sharp gets its sample positions for each axis from scale_taps, which works on an enlarged
 * picture that is never stored: sharp_factor sets its size, and positions in it are divided back
 * to source pixels. letterbox and layout_pixels stand apart from that path, giving a target
 * rectangle and a ready 32-bit palette.
 */
#include "host/image.h"


namespace host {

RgbPalette rgb_palette(const std::uint8_t* dac) {
  RgbPalette p{};
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) p[i][c] = dac_to_8bit(dac[i * 3 + c]);
  return p;
}

std::vector<std::uint8_t> frame_to_rgb(const pc::DisplayedFrame& frame) {
  std::vector<std::uint8_t> rgb(pc::kFrameBytes * 3, 0);
  if (frame.mode != pc::kMode13h) return rgb;
  const RgbPalette p = rgb_palette(frame.dac.data());
  for (std::size_t i = 0; i < pc::kFrameBytes; ++i) {
    const auto& c = p[frame.vram[i]];
    rgb[i * 3] = c[0];
    rgb[i * 3 + 1] = c[1];
    rgb[i * 3 + 2] = c[2];
  }
  return rgb;
}

Rect letterbox(int width, int height) {
  Rect r{0, 0, width, height};
  // Compares width / height with 4 / 3 without dividing. 1920 x 1080 gives 5760 > 4320, so w is
  // 1440 and x is 240; 1280 x 1024 gives 3840 against 4096, so h is 960 and y is 32.
  if (width * 3 > height * 4) {
    r.w = height * 4 / 3;
    r.x = (width - r.w) / 2;
  } else {
    r.h = width * 3 / 4;
    r.y = (height - r.h) / 2;
  }
  return r;
}

std::array<std::uint32_t, 256> layout_pixels(const RgbPalette& palette, PixelLayout layout) {
  std::array<std::uint32_t, 256> pixels{};
  // Each colour is widened to 32 bits before its shift, as a shift by 24 could overflow an int.
  for (int i = 0; i < 256; ++i)
    pixels[i] = layout.fill | std::uint32_t{palette[i][0]} << layout.red_shift |
                std::uint32_t{palette[i][1]} << layout.green_shift | std::uint32_t{palette[i][2]} << layout.blue_shift;
  return pixels;
}

// Rounds the division up: 960 rows from 200 give 1159 / 200 = 5.
int sharp_factor(int target, int source) { return target <= source ? 1 : (target + source - 1) / source; }

// The two intermediate pixels around each target pixel's centre, mapped back to source pixels, and the
// weight of the second (0 to 256).
std::vector<ScaleTap> scale_taps(int target, int source) {
  // For 960 from 200, k is 5 and mid is 1000. Target pixel 4 has pos 1072, so i is 4 and w is 48:
  // it blends source pixels 0 and 1, with 48/256 of the second.
  const int k = sharp_factor(target, source);
  const std::int64_t mid = static_cast<std::int64_t>(source) * k;  // intermediate length
  std::vector<ScaleTap> t(static_cast<std::size_t>(target));
  for (int x = 0; x < target; ++x) {
    // Centre of target pixel x in intermediate pixels, minus a half: (x + 0.5) * mid / target - 0.5, in
    // 1/256ths.
    const std::int64_t pos = ((2 * x + 1) * mid * 256 / target - 256) / 2;
    std::int64_t i = pos >= 0 ? pos / 256 : -1;
    int w = static_cast<int>(pos - i * 256);
    std::int64_t j = i + 1;
    if (i < 0) i = 0;
    // When the target is an exact multiple of the source, the last pixel's second neighbour lies
    // one past the end. Its weight is 0 there, but the index must still be valid.
    if (j >= mid) j = mid - 1;
    if (pos < 0) w = 0;
    t[static_cast<std::size_t>(x)] = {static_cast<int>(i / k), static_cast<int>(j / k), w};
  }
  return t;
}

std::vector<std::uint8_t> scale_sharp(const std::vector<std::uint8_t>& rgb, ImageSize size) {
  const std::vector<ScaleTap> tx = scale_taps(size.width, pc::kScreenWidth), ty = scale_taps(size.height, pc::kScreenHeight);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) * 3);
  std::size_t o = 0;
  for (const ScaleTap& v : ty) {
    const std::uint8_t* row_a = rgb.data() + static_cast<std::size_t>(v.a) * pc::kScreenWidth * 3;
    const std::uint8_t* row_b = rgb.data() + static_cast<std::size_t>(v.b) * pc::kScreenWidth * 3;
    for (const ScaleTap& u : tx) {
      for (int c = 0; c < 3; ++c) {
        // Two blends by 256 leave 16 fraction bits, which the final shift removes after adding a
        // half (32768) to round. The largest sum, 255 * 65536 + 32768, fits an int and comes out
        // as 255.
        const int top = row_a[u.a * 3 + c] * (256 - u.weight) + row_a[u.b * 3 + c] * u.weight;
        const int bottom = row_b[u.a * 3 + c] * (256 - u.weight) + row_b[u.b * 3 + c] * u.weight;
        out[o++] = static_cast<std::uint8_t>((top * (256 - v.weight) + bottom * v.weight + 32768) >> 16);
      }
    }
  }
  return out;
}

}  // namespace host
