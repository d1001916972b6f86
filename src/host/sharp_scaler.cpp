#include "host/sharp_scaler.h"

#include <algorithm>
#include <cstring>

#include "scenes/kernels.h"

#if TONVEX_HAVE_AVX2_KERNELS
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace host {

void SharpScaler::resize(ImageSize size) {
  if (size == size_ && !shows_.empty()) return;
  size_ = size;
  const std::vector<Tap> tx = scale_taps(size.width, pc::kScreenWidth);
  ty_ = scale_taps(size.height, pc::kScreenHeight);
  image_row_.assign(ty_.size(), 0);
  wrote_.assign(ty_.size(), 0);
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
  // The runs across: a column within one source pixel continues the run of the column before it if that
  // was within the same pixel; every boundary column is a run of its own.
  shows_.clear();
  pixel_entry_.clear();
  pixel_source_.clear();
  blend_entry_.clear();
  blend_a_.clear();
  blend_b_.clear();
  byte_wa_.clear();
  byte_wb_.clear();
  entries_ = 0;
  int run_of = -1;  // the source pixel whose run the last column continued, or -1 after a boundary column
  for (const Tap& t : tx) {
    if (within_one(t)) {
      if (t.a != run_of) {
        pixel_entry_.push_back(static_cast<std::uint16_t>(entries_++));
        pixel_source_.push_back(static_cast<std::uint16_t>(t.a));
        run_of = t.a;
      }
    } else {
      blend_entry_.push_back(static_cast<std::uint16_t>(entries_++));
      blend_a_.push_back(static_cast<std::uint16_t>(t.a));
      blend_b_.push_back(static_cast<std::uint16_t>(t.b));
      byte_wa_.insert(byte_wa_.end(), 4, static_cast<std::uint16_t>(256 - t.weight));
      byte_wb_.insert(byte_wb_.end(), 4, static_cast<std::uint16_t>(t.weight));
      run_of = -1;
    }
    shows_.push_back(entries_ - 1);
  }
  const std::size_t blends = blend_entry_.size();
  runs_are_pixels_ = blends == 0 && pixel_entry_.size() == pc::kScreenWidth;
  // Each entry's source pixel (a boundary column's first): consecutive entries show the same pixel or the
  // next one wherever the target is at least as wide as the source, and then eight entries in a row take
  // their colours from eight consecutive source pixels at most.
  entry_pixel_.assign(static_cast<std::size_t>(entries_ + kEntryPad), 0);
  for (std::size_t i = 0; i < pixel_entry_.size(); ++i) entry_pixel_[pixel_entry_[i]] = pixel_source_[i];
  for (std::size_t i = 0; i < blends; ++i) entry_pixel_[blend_entry_[i]] = blend_a_[i];
  entries_pickable_ = true;
  for (int e = 0; e + 8 <= entries_; e += 8)
    if (entry_pixel_[static_cast<std::size_t>(e + 7)] - entry_pixel_[static_cast<std::size_t>(e)] > 7)
      entries_pickable_ = false;
  blend_pa_.assign(blends, 0);
  blend_pb_.assign(blends, 0);
  blended_.assign(blends, 0);
  const auto row_entries = static_cast<std::size_t>(entries_ + kEntryPad);
  for (auto& r : rows_) r.assign(row_entries, 0);
  between_.assign(row_entries, 0);
  for (auto& a : across_) a.assign(blends * 4, 0);
  has_last_ = false;
}

// The columns on a boundary between source pixels blend each byte of the two pixels' 32-bit values, the
// fourth (fill) byte too: it is the same in both, and blends to itself exactly. So the blends run as one
// loop over 16-bit lanes, which vectorises, with no channel picked out by its shift.
//
// The target is most often the window system's shared memory, which the display server reads on another
// core as soon as it is told to: a row put there with ordinary stores first fetches each line of it back
// from that core (to own it) only to overwrite all of it. Stores that go around the cache write the lines
// whole. (Measured on the whole show in a 1920 x 1080 window: bench/window-show --fullscreen.) So a row is
// expanded from its short row straight into the target with those stores, never made whole first.
//
// The scaler's hot loops are written once here and built twice, like the scenes' kernels (and chosen by
// the same switch): for any processor, and for AVX2, where the compiler makes each of them twice as wide
// and the expansion takes eight columns at a time.
namespace {

using Byte = std::uint8_t;
using Lane = std::uint16_t;

[[gnu::always_inline]] inline void put_pixel(Byte* to, std::uint32_t p) { std::memcpy(to, &p, 4); }

// A short row expanded: target column x is entry shows[x]. Four columns at a time, put with stores that go
// around the cache once the target is aligned for them.
[[gnu::always_inline]] inline void expand_body(const std::uint32_t* __restrict row, const std::int32_t* __restrict shows,
                                               Byte* __restrict out, int width) {
  int x = 0;
#if defined(__SSE2__)
  for (; x < width && reinterpret_cast<std::uintptr_t>(out + 4 * x) % 16 != 0; ++x) put_pixel(out + 4 * x, row[shows[x]]);
  for (; x + 4 <= width; x += 4) {
    const __m128i p = _mm_set_epi32(static_cast<int>(row[shows[x + 3]]), static_cast<int>(row[shows[x + 2]]),
                                    static_cast<int>(row[shows[x + 1]]), static_cast<int>(row[shows[x]]));
    _mm_stream_si128(reinterpret_cast<__m128i*>(out + 4 * x), p);
  }
#endif
  for (; x < width; ++x) put_pixel(out + 4 * x, row[shows[x]]);
}

#if TONVEX_HAVE_AVX2_KERNELS
// Eight columns at a time: their entries are eight consecutive ones at most (each column's is the one
// before it or the next), so one load of the short row from the first column's entry holds them all, and
// one permute puts each in its column.
TONVEX_AVX2 void expand_avx2(const std::uint32_t* row, const std::int32_t* shows, Byte* out, int width) {
  int x = 0;
  for (; x < width && reinterpret_cast<std::uintptr_t>(out + 4 * x) % 32 != 0; ++x) put_pixel(out + 4 * x, row[shows[x]]);
  for (; x + 8 <= width; x += 8) {
    const int first = shows[x];
    const __m256i at = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(shows + x)),
                                        _mm256_set1_epi32(first));
    const __m256i run = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + first));
    _mm256_stream_si256(reinterpret_cast<__m256i*>(out + 4 * x), _mm256_permutevar8x32_epi32(run, at));
  }
  for (; x < width; ++x) put_pixel(out + 4 * x, row[shows[x]]);
}
#endif

// A short row's entries from the source row's colours: entry e is colours[pixels[e]], with ordinary
// stores (the short row is this scaler's own, in the cache).
[[gnu::always_inline]] inline void pick_body(const std::uint32_t* __restrict colours, const std::int32_t* __restrict pixels,
                                             std::uint32_t* __restrict out, int entries) {
  for (int e = 0; e < entries; ++e) out[e] = colours[pixels[e]];
}

#if TONVEX_HAVE_AVX2_KERNELS
// Eight entries at a time, as expand_avx2 takes eight columns: their colours are eight consecutive ones at
// most (resize checks it), so one load and one permute make them.
TONVEX_AVX2 void pick_avx2(const std::uint32_t* colours, const std::int32_t* pixels, std::uint32_t* out, int entries) {
  int e = 0;
  for (; e + 8 <= entries; e += 8) {
    const int first = pixels[e];
    const __m256i at = _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + e)),
                                        _mm256_set1_epi32(first));
    const __m256i run = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colours + first));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + e), _mm256_permutevar8x32_epi32(run, at));
  }
  for (; e < entries; ++e) out[e] = colours[pixels[e]];
}
#endif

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
  void (*expand)(const std::uint32_t*, const std::int32_t*, Byte*, int);
  void (*pick)(const std::uint32_t*, const std::int32_t*, std::uint32_t*, int);
  void (*across)(const Byte*, const Byte*, const Lane*, const Lane*, Lane*, Byte*, std::size_t);
  void (*down)(const Byte*, const Byte*, Lane, Lane, Byte*, std::size_t);
  void (*down_across)(const Lane*, const Lane*, Lane, Lane, Byte*, std::size_t);
};

// One build of the loops, with the given function attributes and expansion.
#define TONVEX_SCALER_LOOPS(NAME, ATTRIBUTES, EXPAND, PICK)                                                    \
  namespace NAME {                                                                                             \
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
  constexpr Loops kLoops{EXPAND, PICK, across, down, down_across};                                             \
  }

void expand_portable(const std::uint32_t* row, const std::int32_t* shows, Byte* out, int width) {
  expand_body(row, shows, out, width);
}

void pick_portable(const std::uint32_t* colours, const std::int32_t* pixels, std::uint32_t* out, int entries) {
  pick_body(colours, pixels, out, entries);
}

TONVEX_SCALER_LOOPS(portable, , expand_portable, pick_portable)
#if TONVEX_HAVE_AVX2_KERNELS
TONVEX_SCALER_LOOPS(avx2, TONVEX_AVX2, expand_avx2, pick_avx2)
#endif
#undef TONVEX_SCALER_LOOPS

const Loops& loops() {
#if TONVEX_HAVE_AVX2_KERNELS
  if (scenes::kernel_set() == scenes::KernelSet::avx2) return avx2::kLoops;
#endif
  return portable::kLoops;
}

// Stores that go around the cache are seen by others, in order, only after a fence.
#if defined(__SSE2__)
void finish_putting_rows() { _mm_sfence(); }
#else
void finish_putting_rows() {}
#endif

}  // namespace

namespace {
// A short row that is the source row's colours, entry x for source pixel x: one lookup a pixel, with
// neither the runs' tables to read nor the short row to reread after each store.
void put_pixels(const std::uint8_t* __restrict src, const std::uint32_t* __restrict pixels, std::uint32_t* __restrict out) {
  for (std::size_t x = 0; x < pc::kScreenWidth; ++x) out[x] = pixels[src[x]];
}
}  // namespace

// A source row as its runs show it in a target row within it: each source pixel's run is its colour; the
// few boundary columns are blended, (h * 256 + 32768) >> 16 of the reference's blend being (h + 128) >> 8.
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
  const std::size_t blends = blend_entry_.size();
  if (runs_are_pixels_) {
    put_pixels(src, pixels_.data(), out);
  } else if (entries_pickable_) {
    // The row's colours once, one lookup a pixel, then each entry picked from them: the boundary columns'
    // entries take their first pixel's, replaced below by their blends.
    put_pixels(src, pixels_.data(), colours_.data());
    loops().pick(colours_.data(), entry_pixel_.data(), out, entries_);
    for (std::size_t i = 0; i < blends; ++i) {
      blend_pa_[i] = colours_[blend_a_[i]];
      blend_pb_[i] = colours_[blend_b_[i]];
    }
  } else {
    const std::size_t runs = pixel_entry_.size();
    for (std::size_t i = 0; i < runs; ++i) out[pixel_entry_[i]] = pixels_[src[pixel_source_[i]]];
    for (std::size_t i = 0; i < blends; ++i) {
      blend_pa_[i] = pixels_[src[blend_a_[i]]];
      blend_pb_[i] = pixels_[src[blend_b_[i]]];
    }
  }
  loops().across(reinterpret_cast<const Byte*>(blend_pa_.data()), reinterpret_cast<const Byte*>(blend_pb_.data()),
                 byte_wa_.data(), byte_wb_.data(), across_[slot].data(), reinterpret_cast<Byte*>(blended_.data()),
                 blends * 4);
  place_blended(out);
  return out;
}

void SharpScaler::place_blended(std::uint32_t* row) const {
  const std::size_t blends = blend_entry_.size();
  for (std::size_t i = 0; i < blends; ++i) row[blend_entry_[i]] = blended_[i];
}

SharpScaler::Rows SharpScaler::scale(const pc::DisplayedFrame& frame, PixelLayout layout, std::uint8_t* target,
                                     std::size_t pitch, ScaleInto into) {
  static const std::array<std::uint8_t, pc::kFrameBytes> kBlank{};
  const bool drawn = frame.mode == pc::kMode13h;
  return scale_pixels(drawn ? frame.vram.data() : kBlank.data(),
                      layout_pixels(drawn ? rgb_palette(frame.dac.data()) : RgbPalette{}, layout), target, pitch,
                      into);
}

SharpScaler::Rows SharpScaler::scale_pixels(const std::uint8_t* vram, const std::array<std::uint32_t, 256>& pixels,
                                            std::uint8_t* target, std::size_t pitch, ScaleInto into) {
  const bool kept = into.kept, distinct = into.distinct_rows;
  vram_ = vram;
  pixels_ = pixels;
  row_of_[0] = row_of_[1] = -1;

  // A frame often changes only some of its rows (a fire below a still picture, a banner moving over it):
  // with the target kept and the colours the same, only the target rows showing a changed row are made.
  // The colours are compared as the pixels they make, in whatever layout.
  // The frame is kept for the next call row by row, only where it differs: a row the same as the last
  // one's is there already.
  const bool same_colours = kept && has_last_ && pixels_ == last_pixels_;
  std::array<bool, pc::kScreenHeight> changed;
  for (std::size_t y = 0; y < changed.size(); ++y) {
    const std::size_t at = y * pc::kScreenWidth;
    const bool differs = !has_last_ || std::memcmp(vram_ + at, last_vram_.data() + at, pc::kScreenWidth) != 0;
    if (differs) std::memcpy(last_vram_.data() + at, vram_ + at, pc::kScreenWidth);
    changed[y] = differs || !same_colours;
  }
  last_pixels_ = pixels_;
  has_last_ = true;

  // Every target row is made short first, in rows this scaler keeps in the cache, and expanded into the
  // target: rows there are written, never read back.
  Rows written{size_.height, 0};
  const Loops& l = loops();
  for (int y = 0; y < size_.height; ++y) {
    const Tap& v = ty_[static_cast<std::size_t>(y)];
    const bool write = changed[static_cast<std::size_t>(v.a)] || changed[static_cast<std::size_t>(v.b)];
    wrote_[static_cast<std::size_t>(y)] = write;
    if (!write) continue;
    written.first = std::min(written.first, y);
    written.end = y + 1;
    const int at = distinct ? image_row(y) : y;
    if (distinct && y > 0 && at == image_row(y - 1)) continue;  // written with the row above
    // Within one source row: (h * 256 + 32768) >> 16 of the blend is (h + 128) >> 8, the row as made.
    const std::uint32_t* made = within_one(v) ? row(v.a) : blend_rows(v);
    l.expand(made, shows_.data(), target + static_cast<std::size_t>(at) * pitch, size_.width);
  }
  finish_putting_rows();
  if (written.end == 0) written.first = 0;
  return written;
}

// The runs of a target row on the boundary between two source rows. In a run within one source pixel each
// row's blend across is its colour byte c times 256, so the reference's (ha * wa + hb * wb + 32768) >> 16 is
// (ca * wa + cb * wb + 128) >> 8: 16-bit lanes on the rows' bytes, which vectorise (the fill bytes, the
// same in both, stay as they are). The boundary columns are then redone from their blends across, kept
// when the rows were made.
const std::uint32_t* SharpScaler::blend_rows(const Tap& v) {
  const auto* pa = reinterpret_cast<const Byte*>(row(v.a));
  const auto* pb = reinterpret_cast<const Byte*>(row(v.b));
  const auto wa = static_cast<Lane>(256 - v.weight), wb = static_cast<Lane>(v.weight);
  const Loops& l = loops();
  l.down(pa, pb, wa, wb, reinterpret_cast<Byte*>(between_.data()), static_cast<std::size_t>(entries_) * 4);
  const std::size_t blends = blend_entry_.size();
  if (blends == 0) return between_.data();
  l.down_across(across_of(v.a), across_of(v.b), wa, wb, reinterpret_cast<Byte*>(blended_.data()), blends * 4);
  place_blended(between_.data());
  return between_.data();
}

const std::uint16_t* SharpScaler::across_of(int source_row) const {
  return across_[row_of_[0] == source_row ? 0 : 1].data();
}

}  // namespace host
