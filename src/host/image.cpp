#include "host/image.h"

#include <algorithm>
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

std::array<std::uint32_t, 256> layout_pixels(const RgbPalette& palette, PixelLayout layout) {
  std::array<std::uint32_t, 256> pixels{};
  for (int i = 0; i < 256; ++i)
    pixels[i] = layout.fill | std::uint32_t{palette[i][0]} << layout.red_shift |
                std::uint32_t{palette[i][1]} << layout.green_shift | std::uint32_t{palette[i][2]} << layout.blue_shift;
  return pixels;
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
  runs_.assign(pc::kScreenWidth, 0);
  for (std::size_t x = 0; x < tx.size(); ++x) {
    columns_.push_back(tx[x].a);
    ++runs_[static_cast<std::size_t>(tx[x].a)];
    if (tx[x].a != tx[x].b && tx[x].weight != 0)
      blends_.push_back({static_cast<int>(x), tx[x].a, tx[x].b, tx[x].weight});
  }
  short_runs_ = *std::max_element(runs_.begin(), runs_.end()) <= kRunStores;
  for (auto& r : rows_) r.assign(static_cast<std::size_t>(size.width) + kRunStores, 0);
  for (auto& a : across_) a.assign(blends_.size() * 3, 0);
  has_last_ = false;
}

namespace {

// One channel of a column on the boundary between source pixels a and b: the horizontal blend in
// 1/256ths (at most 255 * 256).
inline std::uint32_t across_blend(std::uint32_t a, std::uint32_t b, int weight) {
  return a * static_cast<std::uint32_t>(256 - weight) + b * static_cast<std::uint32_t>(weight);
}

}  // namespace

// A source row as it shows in a target row that falls within it: most columns fall within one source
// pixel and are its colour; the few on a boundary between two are blended, (h * 256 + 32768) >> 16 of
// the reference's blend being (h + 128) >> 8.
const std::uint32_t* SharpScaler::row(int source_row) {
  for (int i = 0; i < 2; ++i)
    if (row_of_[i] == source_row) {
      last_used_ = i;
      return rows_[i].data();
    }
  const int slot = last_used_ ^ 1;  // the other one may be the row a blend takes with this one
  last_used_ = slot;
  row_of_[slot] = source_row;
  std::uint32_t* out = rows_[slot].data();
  std::uint16_t* across = across_[slot].data();
  const std::uint8_t* src = vram_ + static_cast<std::size_t>(source_row) * pc::kScreenWidth;
  if (short_runs_) {
    // The columns of one source pixel are a run: store a full run's worth and move on by its length (the
    // next run overwrites the rest; the row has room for the last one).
    std::uint32_t* o = out;
    for (int x = 0; x < pc::kScreenWidth; ++x) {
      const std::uint32_t p = pixels_[src[x]];
      for (int i = 0; i < kRunStores; ++i) o[i] = p;
      o += runs_[static_cast<std::size_t>(x)];
    }
  } else {
    const std::size_t n = columns_.size();
    for (std::size_t x = 0; x < n; ++x) out[x] = pixels_[src[columns_[x]]];
  }
  for (const Blend& b : blends_) {
    const auto& ca = palette_[src[b.a]];
    const auto& cb = palette_[src[b.b]];
    std::uint32_t p = fill_;
    for (int c = 0; c < 3; ++c) {
      const std::uint32_t h = across_blend(ca[c], cb[c], b.weight);
      *across++ = static_cast<std::uint16_t>(h);
      p |= (h + 128) >> 8 << shifts_[c];
    }
    out[b.x] = p;
  }
  return rows_[slot].data();
}

SharpScaler::Rows SharpScaler::scale(const pc::DisplayedFrame& frame, PixelLayout layout, std::uint8_t* target,
                                     std::size_t pitch, bool kept) {
  static const std::array<std::uint8_t, pc::kFrameBytes> kBlank{};
  const bool drawn = frame.mode == pc::kMode13h;
  vram_ = drawn ? frame.vram.data() : kBlank.data();
  palette_ = drawn ? rgb_palette(frame.dac.data()) : RgbPalette{};
  shifts_[0] = layout.red_shift;
  shifts_[1] = layout.green_shift;
  shifts_[2] = layout.blue_shift;
  fill_ = layout.fill;
  pixels_ = layout_pixels(palette_, layout);
  row_of_[0] = row_of_[1] = -1;

  // A frame often changes only some of its rows (a fire below a still picture, a banner moving over it):
  // with the target kept and the colours the same, only the target rows showing a changed row are made.
  const bool same_colours = kept && has_last_ && palette_ == last_palette_ &&
                            layout.red_shift == last_layout_.red_shift &&
                            layout.green_shift == last_layout_.green_shift &&
                            layout.blue_shift == last_layout_.blue_shift && layout.fill == last_layout_.fill;
  std::array<bool, pc::kScreenHeight> changed;
  for (std::size_t y = 0; y < changed.size(); ++y) {
    const std::size_t at = y * pc::kScreenWidth;
    changed[y] = !same_colours || std::memcmp(vram_ + at, last_vram_.data() + at, pc::kScreenWidth) != 0;
  }
  std::memcpy(last_vram_.data(), vram_, pc::kFrameBytes);
  last_palette_ = palette_;
  last_layout_ = layout;
  has_last_ = true;

  Rows written{size_.height, 0};
  const std::size_t bytes = static_cast<std::size_t>(size_.width) * 4;
  int copied_row = -1;  // the source row whose pixels the target row before this one holds
  std::uint8_t* out = target;
  for (int y = 0; y < size_.height; ++y, out += pitch) {
    const Tap& v = ty_[static_cast<std::size_t>(y)];
    if (!changed[static_cast<std::size_t>(v.a)] && !changed[static_cast<std::size_t>(v.b)]) {
      copied_row = -1;
      continue;
    }
    written.first = std::min(written.first, y);
    written.end = y + 1;
    if (v.a == v.b || v.weight == 0) {
      // Within one source row: (h * 256 + 32768) >> 16 of the blend is (h + 128) >> 8, the row as made.
      std::memcpy(out, copied_row == v.a ? out - pitch : reinterpret_cast<const std::uint8_t*>(row(v.a)), bytes);
      copied_row = v.a;
    } else {
      blend_rows(v, out);
      copied_row = -1;
    }
  }
  if (written.end == 0) written.first = 0;
  return written;
}

// A target row on the boundary between two source rows. In a column within one source pixel each row's
// blend across is its colour byte c times 256, so the reference's (ha * wa + hb * wb + 32768) >> 16 is
// (ca * wa + cb * wb + 128) >> 8: 16-bit lanes on the rows' bytes, which vectorise (the fill bytes, the
// same in both, stay as they are). The columns on a boundary between source pixels are then redone from
// their blends across, kept when the rows were made.
void SharpScaler::blend_rows(const Tap& v, std::uint8_t* out) {
  const auto* pa = reinterpret_cast<const std::uint8_t*>(row(v.a));
  const auto* pb = reinterpret_cast<const std::uint8_t*>(row(v.b));
  const std::uint16_t wa = static_cast<std::uint16_t>(256 - v.weight), wb = static_cast<std::uint16_t>(v.weight);
  const std::size_t bytes = static_cast<std::size_t>(size_.width) * 4;
  for (std::size_t i = 0; i < bytes; ++i)
    out[i] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(pa[i] * wa + pb[i] * wb + 128) >> 8);
  if (blends_.empty()) return;
  const std::uint16_t* ha = across_of(v.a);
  const std::uint16_t* hb = across_of(v.b);
  auto* px = reinterpret_cast<std::uint32_t*>(out);
  for (const Blend& b : blends_) {
    std::uint32_t p = fill_;
    for (int c = 0; c < 3; ++c, ++ha, ++hb)
      p |= ((std::uint32_t{*ha} * wa + std::uint32_t{*hb} * wb + 32768) >> 16) << shifts_[c];
    px[b.x] = p;
  }
}

const std::uint16_t* SharpScaler::across_of(int source_row) const {
  return across_[row_of_[0] == source_row ? 0 : 1].data();
}

}  // namespace host
