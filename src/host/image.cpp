#include "host/image.h"

#include <cstring>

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
  if (width * 3 > height * 4) {
    r.w = height * 4 / 3;
    r.x = (width - r.w) / 2;
  } else {
    r.h = width * 3 / 4;
    r.y = (height - r.h) / 2;
  }
  return r;
}

int sharp_factor(int target, int source) { return target <= source ? 1 : (target + source - 1) / source; }

namespace {

using Tap = SharpScaler::Tap;

// Where each target pixel samples the intermediate picture along one axis: the two intermediate pixels
// around the target pixel's centre, mapped back to source pixels, and the weight of the second (0 to 256).
std::vector<Tap> taps(int target, int source) {
  const int k = sharp_factor(target, source);
  const std::int64_t mid = static_cast<std::int64_t>(source) * k;  // intermediate length
  std::vector<Tap> t(static_cast<std::size_t>(target));
  for (int x = 0; x < target; ++x) {
    // Centre of target pixel x in intermediate pixels, minus a half: (x + 0.5) * mid / target - 0.5, in
    // 1/256ths.
    const std::int64_t pos = ((2 * x + 1) * mid * 256 / target - 256) / 2;
    std::int64_t i = pos >= 0 ? pos / 256 : -1;
    int w = static_cast<int>(pos - i * 256);
    std::int64_t j = i + 1;
    if (i < 0) i = 0;
    if (j >= mid) j = mid - 1;
    if (pos < 0) w = 0;
    t[static_cast<std::size_t>(x)] = {static_cast<int>(i / k), static_cast<int>(j / k), w};
  }
  return t;
}

}  // namespace

std::vector<std::uint8_t> scale_sharp(const std::vector<std::uint8_t>& rgb, ImageSize size) {
  const std::vector<Tap> tx = taps(size.width, pc::kScreenWidth), ty = taps(size.height, pc::kScreenHeight);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height) * 3);
  std::size_t o = 0;
  for (const Tap& v : ty) {
    const std::uint8_t* row_a = rgb.data() + static_cast<std::size_t>(v.a) * pc::kScreenWidth * 3;
    const std::uint8_t* row_b = rgb.data() + static_cast<std::size_t>(v.b) * pc::kScreenWidth * 3;
    for (const Tap& u : tx) {
      for (int c = 0; c < 3; ++c) {
        const int top = row_a[u.a * 3 + c] * (256 - u.weight) + row_a[u.b * 3 + c] * u.weight;
        const int bottom = row_b[u.a * 3 + c] * (256 - u.weight) + row_b[u.b * 3 + c] * u.weight;
        out[o++] = static_cast<std::uint8_t>((top * (256 - v.weight) + bottom * v.weight + 32768) >> 16);
      }
    }
  }
  return out;
}

void SharpScaler::resize(ImageSize size) {
  if (size == size_ && !columns_.empty()) return;
  size_ = size;
  const std::vector<Tap> tx = taps(size.width, pc::kScreenWidth);
  ty_ = taps(size.height, pc::kScreenHeight);
  columns_.clear();
  blends_.clear();
  for (std::size_t x = 0; x < tx.size(); ++x) {
    columns_.push_back(tx[x].a);
    if (tx[x].a != tx[x].b && tx[x].weight != 0)
      blends_.push_back({static_cast<int>(x), tx[x].a, tx[x].b, tx[x].weight});
  }
  for (auto& r : rows_) r.assign(static_cast<std::size_t>(size.width), 0);
}

// Each pixel of a row across is four 16-bit lanes in one 64-bit word, lane i for byte i of the target
// pixel. A lane holds a colour byte times 256 at most (the weights of a blend add up to 256), so a whole
// pixel blends in one multiply-add per source pixel with no carry between lanes. Most target columns
// fall within one source pixel (its colour times 256); the few on a boundary are blended after.
const std::uint64_t* SharpScaler::across(int row) {
  for (int i = 0; i < 2; ++i)
    if (row_of_[i] == row) return rows_[i].data();
  const int slot = next_slot_;
  next_slot_ ^= 1;
  row_of_[slot] = row;
  std::uint64_t* out = rows_[slot].data();
  const std::uint8_t* src = vram_ + static_cast<std::size_t>(row) * pc::kScreenWidth;
  std::uint64_t source[pc::kScreenWidth];
  for (int x = 0; x < pc::kScreenWidth; ++x) source[x] = lanes_[src[x]];
  const std::size_t n = columns_.size();
  for (std::size_t x = 0; x < n; ++x) out[x] = source[columns_[x]] << 8;
  for (const Blend& b : blends_)
    out[b.x] =
        source[b.a] * static_cast<std::uint64_t>(256 - b.weight) + source[b.b] * static_cast<std::uint64_t>(b.weight);
  return rows_[slot].data();
}

void SharpScaler::scale(const pc::DisplayedFrame& frame, PixelLayout layout, std::uint8_t* target, std::size_t pitch) {
  static const std::array<std::uint8_t, pc::kFrameBytes> kBlank{};
  const bool drawn = frame.mode == pc::kMode13h;
  vram_ = drawn ? frame.vram.data() : kBlank.data();
  const RgbPalette palette = drawn ? rgb_palette(frame.dac.data()) : RgbPalette{};
  // Each colour's lanes: red, green and blue in the bytes the layout gives them, the fill's byte values
  // in the others (a lane of 255 blends to 255).
  std::uint64_t fill_lanes = 0;
  for (int lane = 0; lane < 4; ++lane) fill_lanes |= std::uint64_t{(layout.fill >> (8 * lane)) & 0xFFu} << (16 * lane);
  for (int i = 0; i < 256; ++i)
    lanes_[i] = fill_lanes | std::uint64_t{palette[i][0]} << (2 * layout.red_shift) |
                std::uint64_t{palette[i][1]} << (2 * layout.green_shift) |
                std::uint64_t{palette[i][2]} << (2 * layout.blue_shift);
  row_of_[0] = row_of_[1] = -1;
  const std::size_t bytes = static_cast<std::size_t>(size_.width) * 4;
  int copied_row = -1;  // the source row whose pixels the target row before this one holds
  std::uint8_t* out = target;
  for (const Tap& v : ty_) {
    if (v.a == v.b || v.weight == 0) {
      // Within one source row: (h * 256 + 32768) >> 16 of the blend is (h + 128) >> 8.
      if (copied_row == v.a) {
        std::memcpy(out, out - pitch, bytes);
      } else {
        const auto* h = reinterpret_cast<const std::uint16_t*>(across(v.a));
        for (std::size_t i = 0; i < bytes; ++i) out[i] = static_cast<std::uint8_t>((h[i] + 128u) >> 8);
        copied_row = v.a;
      }
    } else {
      const auto* ha = reinterpret_cast<const std::uint16_t*>(across(v.a));
      const auto* hb = reinterpret_cast<const std::uint16_t*>(across(v.b));
      // The blend (a * wa + b * wb + 32768) >> 16 in 16-bit lanes, which vectorise: with a and b split into
      // their high and low bytes, it is (hi + (lo >> 8) + 128) >> 8 for the blends hi of the high bytes
      // and lo of the low ones. Since a, b <= 255 * 256 and wa + wb = 256, none of it passes 65,535.
      const std::uint16_t wa = static_cast<std::uint16_t>(256 - v.weight), wb = static_cast<std::uint16_t>(v.weight);
      for (std::size_t i = 0; i < bytes; ++i) {
        const std::uint16_t hi = static_cast<std::uint16_t>((ha[i] >> 8) * wa + (hb[i] >> 8) * wb);
        const std::uint16_t lo = static_cast<std::uint16_t>((ha[i] & 0xFF) * wa + (hb[i] & 0xFF) * wb);
        out[i] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(hi + (lo >> 8) + 128) >> 8);
      }
      copied_row = -1;
    }
    out += pitch;
  }
}

}  // namespace host
