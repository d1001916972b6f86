#include "host/capture/yuv420.h"

#include "host/capture/y4m.h"
#include "scenes/kernels.h"

namespace host {
namespace {

// Pixels from first up to end of the two rows, one by one.
void rows_portable(const std::uint32_t* top, const std::uint32_t* bottom, int first, int end, std::uint8_t* y_top,
                   std::uint8_t* y_bottom, std::uint8_t* u, std::uint8_t* v) {
  for (int x = first; x < end; x += 2) {
    const std::uint32_t a = top[x], b = top[x + 1], c = bottom[x], d = bottom[x + 1];
    y_top[x] = static_cast<std::uint8_t>(a);
    y_top[x + 1] = static_cast<std::uint8_t>(b);
    y_bottom[x] = static_cast<std::uint8_t>(c);
    y_bottom[x + 1] = static_cast<std::uint8_t>(d);
    auto mean = [&](int shift) {
      return static_cast<std::uint8_t>(((a >> shift & 0xFF) + (b >> shift & 0xFF) + (c >> shift & 0xFF) +
                                        (d >> shift & 0xFF) + 2) >> 2);
    };
    u[x / 2] = mean(8);
    v[x / 2] = mean(16);
  }
}

#if TONVEX_HAVE_AVX2_KERNELS
// Eight pixels a register, 32 a pass. Packing (with unsigned saturation, which never bites: every value
// is at most 255) keeps each 128-bit lane apart, so the packed groups of four come out in the order 0, 2,
// 4, 6, 1, 3, 5, 7, put back in order by one permute.
TONVEX_AVX2 inline __m256i low_bytes(const __m256i p[4]) {
  const __m256i m = _mm256_set1_epi32(0xFF);
  const __m256i lo = _mm256_packus_epi32(_mm256_and_si256(p[0], m), _mm256_and_si256(p[1], m));
  const __m256i hi = _mm256_packus_epi32(_mm256_and_si256(p[2], m), _mm256_and_si256(p[3], m));
  return _mm256_permutevar8x32_epi32(_mm256_packus_epi16(lo, hi), _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

// Per pair of pixels across both rows, (sum of the four bytes at shift + 2) >> 2, as 32-bit values: from
// pixels 0-7 and 8-15 (the hadd keeps lanes apart too) the pairs 0, 1, 4, 5 | 2, 3, 6, 7.
TONVEX_AVX2 inline __m256i pair_means(const __m256i t0, const __m256i b0, const __m256i t1, const __m256i b1,
                                      int shift) {
  const __m256i m = _mm256_set1_epi32(0xFF);
  const __m128i s = _mm_cvtsi32_si128(shift);
  const __m256i p0 = _mm256_add_epi32(_mm256_and_si256(_mm256_srl_epi32(t0, s), m), _mm256_and_si256(_mm256_srl_epi32(b0, s), m));
  const __m256i p1 = _mm256_add_epi32(_mm256_and_si256(_mm256_srl_epi32(t1, s), m), _mm256_and_si256(_mm256_srl_epi32(b1, s), m));
  const __m256i sum = _mm256_hadd_epi32(p0, p1);
  return _mm256_srli_epi32(_mm256_add_epi32(sum, _mm256_set1_epi32(2)), 2);
}

TONVEX_AVX2 void rows_avx2(const std::uint32_t* top, const std::uint32_t* bottom, int width, std::uint8_t* y_top,
                           std::uint8_t* y_bottom, std::uint8_t* u, std::uint8_t* v) {
  int x = 0;
  for (; x + 32 <= width; x += 32) {
    __m256i t[4], b[4];
    for (int k = 0; k < 4; ++k) {
      t[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + x + 8 * k));
      b[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + x + 8 * k));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(y_top + x), low_bytes(t));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(y_bottom + x), low_bytes(b));
    // The pairs of pixels 0-15 and 16-31 as 16-bit means, lane 0 holding pairs 0, 1, 4, 5, 8, 9, 12, 13
    // and lane 1 pairs 2, 3, 6, 7, 10, 11, 14, 15; packed to bytes, U in each lane's first eight and V in
    // its last eight; then the lanes' pairs of samples taken in turn.
    const __m256i pu = _mm256_packus_epi32(pair_means(t[0], b[0], t[1], b[1], 8), pair_means(t[2], b[2], t[3], b[3], 8));
    const __m256i pv =
        _mm256_packus_epi32(pair_means(t[0], b[0], t[1], b[1], 16), pair_means(t[2], b[2], t[3], b[3], 16));
    const __m256i uv = _mm256_packus_epi16(pu, pv);
    const __m128i lane0 = _mm256_castsi256_si128(uv), lane1 = _mm256_extracti128_si256(uv, 1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(u + x / 2), _mm_unpacklo_epi16(lane0, lane1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(v + x / 2), _mm_unpackhi_epi16(lane0, lane1));
  }
  rows_portable(top, bottom, x, width, y_top, y_bottom, u, v);
}
#endif

}  // namespace

void yuv420_rows(const std::uint32_t* top, const std::uint32_t* bottom, int width, std::uint8_t* y_top,
                 std::uint8_t* y_bottom, std::uint8_t* u, std::uint8_t* v) {
#if TONVEX_HAVE_AVX2_KERNELS
  if (scenes::kernel_set() == scenes::KernelSet::avx2) return rows_avx2(top, bottom, width, y_top, y_bottom, u, v);
#endif
  rows_portable(top, bottom, 0, width, y_top, y_bottom, u, v);
}

void Yuv420Scaler::resize(ImageSize size) {
  if (size == scaler_.size() && !image_.empty()) return;
  scaler_.resize(size);
  image_.assign(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(scaler_.image_rows()), 0);
  kept_ = false;
}

void Yuv420Scaler::scale(const pc::DisplayedFrame& frame, Yuv420Planes out) {
  const ImageSize size = scaler_.size();
  const auto width = static_cast<std::size_t>(size.width);
  // Fill byte 0: the fourth byte of every pixel stays zero, as the rows' loops take it.
  scaler_.scale_pixels(frame.vram.data(), yuv_colours(frame), reinterpret_cast<std::uint8_t*>(image_.data()),
                       width * 4, {.kept = kept_, .distinct_rows = true});
  kept_ = true;
  for (int y = 0; y < size.height; y += 2) {
    const std::uint32_t* top = image_.data() + static_cast<std::size_t>(scaler_.image_row(y)) * width;
    const std::uint32_t* bottom = image_.data() + static_cast<std::size_t>(scaler_.image_row(y + 1)) * width;
    const auto row = static_cast<std::size_t>(y);
    yuv420_rows(top, bottom, size.width, out.y + row * width, out.y + (row + 1) * width, out.u + row / 2 * width / 2,
                out.v + row / 2 * width / 2);
  }
}

}  // namespace host
