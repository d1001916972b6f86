#include "host/sharp_scaler.h"

#include <algorithm>
#include <cstring>

#include "scenes/kernels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace host {

void SharpScaler::resize(ImageSize size) {
  if (size == size_ && !columns_.empty()) return;
  size_ = size;
  const std::vector<Tap> tx = scale_taps(size.width, pc::kScreenWidth);
  ty_ = scale_taps(size.height, pc::kScreenHeight);
  image_row_.assign(ty_.size(), 0);
  image_rows_ = 0;
  // What a target row shows: a copy of one source row, or a blend of two with a weight.
  auto shows = [](const Tap& v) { return within_one(v) ? Tap{v.a, -1, 0} : v; };
  for (std::size_t y = 0; y < ty_.size(); ++y) {
    const Tap v = shows(ty_[y]);
    const bool same = y > 0 && [&] {
      const Tap u = shows(ty_[y - 1]);
      return u.a == v.a && u.b == v.b && u.weight == v.weight;
    }();
    image_row_[y] = same ? image_rows_ - 1 : image_rows_++;
  }
  columns_.clear();
  blend_x_.clear();
  blend_a_.clear();
  blend_b_.clear();
  byte_wa_.clear();
  byte_wb_.clear();
  runs_.assign(pc::kScreenWidth, 0);
  for (std::size_t x = 0; x < tx.size(); ++x) {
    columns_.push_back(tx[x].a);
    ++runs_[static_cast<std::size_t>(tx[x].a)];
    if (within_one(tx[x])) continue;
    blend_x_.push_back(static_cast<int>(x));
    blend_a_.push_back(static_cast<std::uint16_t>(tx[x].a));
    blend_b_.push_back(static_cast<std::uint16_t>(tx[x].b));
    byte_wa_.insert(byte_wa_.end(), 4, static_cast<std::uint16_t>(256 - tx[x].weight));
    byte_wb_.insert(byte_wb_.end(), 4, static_cast<std::uint16_t>(tx[x].weight));
  }
  short_runs_ = *std::max_element(runs_.begin(), runs_.end()) <= kRunStores;
  run_starts_.assign(pc::kScreenWidth, 0);
  for (std::size_t x = 1; x < run_starts_.size(); ++x)
    run_starts_[x] = static_cast<std::uint16_t>(run_starts_[x - 1] + runs_[x - 1]);
  const std::size_t blends = blend_x_.size();
  blend_pa_.assign(blends, 0);
  blend_pb_.assign(blends, 0);
  blended_.assign(blends, 0);
  for (auto& r : rows_) r.assign(static_cast<std::size_t>(size.width) + kRunStores, 0);
  between_.assign(static_cast<std::size_t>(size.width), 0);
  for (auto& a : across_) a.assign(blends * 4, 0);
  has_last_ = false;
}

// The columns on a boundary between source pixels blend each byte of the two pixels' 32-bit values, the
// fourth (fill) byte too: it is the same in both, and blends to itself exactly. So the blends run as one
// loop over 16-bit lanes, which vectorises, with no channel picked out by its shift.
//
// The scaler's hot loops are written once here and built twice, like the scenes' kernels (and chosen by
// the same switch): for any processor, and for AVX2, where the compiler makes each of them twice as wide.
namespace {

using Byte = std::uint8_t;
using Lane = std::uint16_t;

// A source row's pixels in runs: each pixel stored kRunStores times from the first column it shows in (the
// next run overwrites the rest; the row has room for the last one). The starts make each run independent
// of the one before it.
template <int kRunStores>
[[gnu::always_inline]] inline void runs_body(const Byte* __restrict src, const std::uint32_t* __restrict pixels,
                                             const Lane* __restrict starts, std::uint32_t* __restrict out) {
  for (int x = 0; x < pc::kScreenWidth; ++x) {
    const std::uint32_t p = pixels[src[x]];
    std::uint32_t* o = out + starts[x];
    for (int i = 0; i < kRunStores; ++i) o[i] = p;
  }
}

// Across a boundary column, per byte: the blend in 1/256ths (at most 255 * 256, a lane), kept for the rows
// between source rows, and the byte it shows as within a source row: (h * 256 + 32768) >> 16 of the
// reference's blend is (h + 128) >> 8.
[[gnu::always_inline]] inline void across_body(const Byte* __restrict pa, const Byte* __restrict pb,
                                               const Lane* __restrict wa, const Lane* __restrict wb,
                                               Lane* __restrict across, Byte* __restrict shown, std::size_t n) {
  for (std::size_t j = 0; j < n; ++j) {
    const auto h = static_cast<Lane>(pa[j] * wa[j] + pb[j] * wb[j]);
    across[j] = h;
    shown[j] = static_cast<Byte>((h + 128) >> 8);
  }
}

// Down, between two rows' bytes within source pixels: (ca * wa + cb * wb + 128) >> 8.
[[gnu::always_inline]] inline void down_body(const Byte* __restrict pa, const Byte* __restrict pb, Lane wa, Lane wb,
                                             Byte* __restrict out, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<Byte>(static_cast<Lane>(pa[i] * wa + pb[i] * wb + 128) >> 8);
}

// Down, between two rows' blends across: the reference's (ha * wa + hb * wb + 32768) >> 16.
[[gnu::always_inline]] inline void down_across_body(const Lane* __restrict ha, const Lane* __restrict hb, Lane wa,
                                                    Lane wb, Byte* __restrict out, std::size_t n) {
  for (std::size_t j = 0; j < n; ++j)
    out[j] = static_cast<Byte>((std::uint32_t{ha[j]} * wa + std::uint32_t{hb[j]} * wb + 32768) >> 16);
}

struct Loops {
  void (*runs)(const Byte*, const std::uint32_t*, const Lane*, std::uint32_t*);
  void (*across)(const Byte*, const Byte*, const Lane*, const Lane*, Lane*, Byte*, std::size_t);
  void (*down)(const Byte*, const Byte*, Lane, Lane, Byte*, std::size_t);
  void (*down_across)(const Lane*, const Lane*, Lane, Lane, Byte*, std::size_t);
};

// One build of the loops, with the given function attributes.
#define TONVEX_SCALER_LOOPS(NAME, ATTRIBUTES)                                                                  \
  namespace NAME {                                                                                             \
  ATTRIBUTES void runs(const Byte* src, const std::uint32_t* pixels, const Lane* starts, std::uint32_t* out) { \
    runs_body<SharpScaler::kRunStores>(src, pixels, starts, out);                                              \
  }                                                                                                            \
  ATTRIBUTES void across(const Byte* pa, const Byte* pb, const Lane* wa, const Lane* wb, Lane* h, Byte* shown, \
                         std::size_t n) {                                                                      \
    across_body(pa, pb, wa, wb, h, shown, n);                                                                  \
  }                                                                                                            \
  ATTRIBUTES void down(const Byte* pa, const Byte* pb, Lane wa, Lane wb, Byte* out, std::size_t n) {           \
    down_body(pa, pb, wa, wb, out, n);                                                                         \
  }                                                                                                            \
  ATTRIBUTES void down_across(const Lane* ha, const Lane* hb, Lane wa, Lane wb, Byte* out, std::size_t n) {    \
    down_across_body(ha, hb, wa, wb, out, n);                                                                  \
  }                                                                                                            \
  constexpr Loops kLoops{runs, across, down, down_across};                                                     \
  }

TONVEX_SCALER_LOOPS(portable, )
#if TONVEX_HAVE_AVX2_KERNELS
TONVEX_SCALER_LOOPS(avx2, TONVEX_AVX2)
#endif
#undef TONVEX_SCALER_LOOPS

const Loops& loops() {
#if TONVEX_HAVE_AVX2_KERNELS
  if (scenes::kernel_set() == scenes::KernelSet::avx2) return avx2::kLoops;
#endif
  return portable::kLoops;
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
  const std::uint8_t* src = vram_ + static_cast<std::size_t>(source_row) * pc::kScreenWidth;
  const Loops& l = loops();
  if (short_runs_) {
    l.runs(src, pixels_.data(), run_starts_.data(), out);
  } else {
    const std::size_t n = columns_.size();
    for (std::size_t x = 0; x < n; ++x) out[x] = pixels_[src[columns_[x]]];
  }
  const std::size_t blends = blend_x_.size();
  for (std::size_t i = 0; i < blends; ++i) {
    blend_pa_[i] = pixels_[src[blend_a_[i]]];
    blend_pb_[i] = pixels_[src[blend_b_[i]]];
  }
  l.across(reinterpret_cast<const Byte*>(blend_pa_.data()), reinterpret_cast<const Byte*>(blend_pb_.data()),
           byte_wa_.data(), byte_wb_.data(), across_[slot].data(), reinterpret_cast<Byte*>(blended_.data()),
           blends * 4);
  place_blended(out);
  return rows_[slot].data();
}

void SharpScaler::place_blended(std::uint32_t* row) const {
  const std::size_t blends = blend_x_.size();
  for (std::size_t i = 0; i < blends; ++i) row[blend_x_[i]] = blended_[i];
}

namespace {

// The target is most often the window system's shared memory, which the display server reads on another
// core as soon as it is told to: a row put there with ordinary stores first fetches each line of it back
// from that core (to own it) only to overwrite all of it. Stores that go around the cache write the lines
// whole. (Measured on the whole show in a 1920 x 1080 window: bench/window-show --fullscreen.)
#if defined(__SSE2__)
void put_row(std::uint8_t* to, const std::uint8_t* from, std::size_t bytes) {
  while (bytes > 0 && reinterpret_cast<std::uintptr_t>(to) % 16 != 0) {
    *to++ = *from++;
    --bytes;
  }
  for (; bytes >= 64; bytes -= 64, to += 64, from += 64) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 32));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 48));
    _mm_stream_si128(reinterpret_cast<__m128i*>(to), a);
    _mm_stream_si128(reinterpret_cast<__m128i*>(to + 16), b);
    _mm_stream_si128(reinterpret_cast<__m128i*>(to + 32), c);
    _mm_stream_si128(reinterpret_cast<__m128i*>(to + 48), d);
  }
  std::memcpy(to, from, bytes);
}
// Those stores are seen by others, in order, only after a fence.
void finish_putting_rows() { _mm_sfence(); }
#else
void put_row(std::uint8_t* to, const std::uint8_t* from, std::size_t bytes) { std::memcpy(to, from, bytes); }
void finish_putting_rows() {}
#endif

}  // namespace

SharpScaler::Rows SharpScaler::scale(const pc::DisplayedFrame& frame, PixelLayout layout, std::uint8_t* target,
                                     std::size_t pitch, ScaleInto into) {
  const bool kept = into.kept, distinct = into.distinct_rows;
  static const std::array<std::uint8_t, pc::kFrameBytes> kBlank{};
  const bool drawn = frame.mode == pc::kMode13h;
  vram_ = drawn ? frame.vram.data() : kBlank.data();
  palette_ = drawn ? rgb_palette(frame.dac.data()) : RgbPalette{};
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

  // Every target row is made first in rows this scaler keeps, in the cache, and only then put in the
  // target: rows there are written, never read back.
  Rows written{size_.height, 0};
  const std::size_t bytes = static_cast<std::size_t>(size_.width) * 4;
  for (int y = 0; y < size_.height; ++y) {
    const Tap& v = ty_[static_cast<std::size_t>(y)];
    if (!changed[static_cast<std::size_t>(v.a)] && !changed[static_cast<std::size_t>(v.b)]) continue;
    written.first = std::min(written.first, y);
    written.end = y + 1;
    const int at = distinct ? image_row(y) : y;
    if (distinct && y > 0 && at == image_row(y - 1)) continue;  // written with the row above
    // Within one source row: (h * 256 + 32768) >> 16 of the blend is (h + 128) >> 8, the row as made.
    const std::uint32_t* made = within_one(v) ? row(v.a) : blend_rows(v);
    put_row(target + static_cast<std::size_t>(at) * pitch, reinterpret_cast<const std::uint8_t*>(made), bytes);
  }
  finish_putting_rows();
  if (written.end == 0) written.first = 0;
  return written;
}

// A target row on the boundary between two source rows. In a column within one source pixel each row's
// blend across is its colour byte c times 256, so the reference's (ha * wa + hb * wb + 32768) >> 16 is
// (ca * wa + cb * wb + 128) >> 8: 16-bit lanes on the rows' bytes, which vectorise (the fill bytes, the
// same in both, stay as they are). The columns on a boundary between source pixels are then redone from
// their blends across, kept when the rows were made.
const std::uint32_t* SharpScaler::blend_rows(const Tap& v) {
  const auto* pa = reinterpret_cast<const Byte*>(row(v.a));
  const auto* pb = reinterpret_cast<const Byte*>(row(v.b));
  const auto wa = static_cast<Lane>(256 - v.weight), wb = static_cast<Lane>(v.weight);
  const Loops& l = loops();
  l.down(pa, pb, wa, wb, reinterpret_cast<Byte*>(between_.data()), static_cast<std::size_t>(size_.width) * 4);
  const std::size_t blends = blend_x_.size();
  if (blends == 0) return between_.data();
  l.down_across(across_of(v.a), across_of(v.b), wa, wb, reinterpret_cast<Byte*>(blended_.data()), blends * 4);
  place_blended(between_.data());
  return between_.data();
}

const std::uint16_t* SharpScaler::across_of(int source_row) const {
  return across_[row_of_[0] == source_row ? 0 : 1].data();
}

}  // namespace host
