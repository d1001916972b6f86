#include "scenes/triangle_filler.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

#include "gfx/display.h"
#include "scenes/kernels.h"

namespace scenes {

TexVertex tri_vertices[3];
EdgeEntry short_side_edges[kEdgeRows];
EdgeEntry long_side_edges[kEdgeRows];

namespace {

constexpr int kRowBytes = gfx::kScreenWidth;  // the back buffer is screen-shaped

// y is compared as a signed 16-bit value; equal rows keep their order.
void order_by_row(TexVertex& first, TexVertex& second) {
  if (static_cast<std::int16_t>(first.y) > static_cast<std::int16_t>(second.y)) std::swap(first, second);
}

// The fields are read as unsigned 16-bit numbers and subtracted in 32 bits; for the non-negative
// coordinates in use that is the signed difference. Division truncates toward zero, so a walked value
// never passes the far end's.
std::int32_t edge_step(std::uint16_t from, std::uint16_t to, std::int32_t rows) {
  return (static_cast<std::int32_t>(to) - static_cast<std::int32_t>(from)) * 256 / rows;
}

// Writes rows a.y to b.y - 1 of the table (the far end's own row is left to the next edge, or undrawn);
// an edge within one row writes nothing.
void walk_edge(const TexVertex& a, const TexVertex& b, EdgeEntry* table) {
  const std::int32_t top = static_cast<std::int16_t>(a.y);
  const std::int32_t rows = static_cast<std::int16_t>(b.y) - top;
  if (rows == 0) return;
  const std::int32_t dx = edge_step(a.x, b.x, rows);
  const std::int32_t du = edge_step(a.u, b.u, rows);
  const std::int32_t dv = edge_step(a.v, b.v, rows);
  std::int32_t x = static_cast<std::int32_t>(a.x) * 256;
  std::int32_t u = static_cast<std::int32_t>(a.u) * 256;
  std::int32_t v = static_cast<std::int32_t>(a.v) * 256;
  for (std::int32_t r = top; r < top + rows; ++r) {
    // Arithmetic shifts: the integer part toward minus infinity.
    table[r] = {static_cast<std::uint16_t>(x >> 8), static_cast<std::uint16_t>(u >> 8),
                static_cast<std::uint16_t>(v >> 8)};
    x += dx;
    u += du;
    v += dv;
  }
}

// 2^40 / w rounded up, for every span width a row can have.
struct Reciprocals {
  std::uint64_t of[kRowBytes] = {};
  constexpr Reciprocals() {
    for (std::uint64_t w = 1; w < kRowBytes; ++w) of[w] = ((std::uint64_t{1} << 40) + w - 1) / w;
  }
};
constexpr Reciprocals kReciprocals;

// n / w truncated toward zero, as the division gives it, by a multiplication: two divisions a row were a
// tenth of the square's time. With R = (2^40 + e) / w, 0 <= e < w, |n| R / 2^40 exceeds |n| / w by
// |n| e / (w 2^40), less than 1 / w while |n| e < 2^40, so the floor is the quotient's; |n| is at most
// 65,535 x 256 < 2^24 and w below 320, and |n| R stays below 2^64.
std::int32_t span_step(std::int32_t n, std::int32_t w) {
  if (w >= kRowBytes) return n / w;
  const std::uint64_t magnitude = static_cast<std::uint64_t>(n < 0 ? -static_cast<std::int64_t>(n) : n);
  const auto q = static_cast<std::int32_t>((magnitude * kReciprocals.of[w]) >> 40);
  return n < 0 ? -q : q;
}

// Per pixel: one fetch, and the texel kept unless it is 0 (transparent); the integer parts are taken modulo
// 256, so the lookup never leaves the texture. The span's texel offsets are worked out first, in a loop of
// 16-bit additions that the compiler turns into vector code, where a pixel's offset took five instructions
// of its own: the integer parts are bits 8 to 15 of u and v, which 16-bit numbers keep exactly through
// wrapping additions, and ((v >> 8) & 0xFF) << 8 is v & 0xFF00. Then eight texels are packed into one
// 64-bit word and laid over the row with a blend worked out in the word itself, without a branch that a
// texture's holes would mispredict. The last one to seven pixels make a word of their own, whose bytes
// past the span's end count as holes, so the blend writes back what stood there (the offsets past the end
// still lie in the texture: every 16-bit offset does); only at the buffer's very end do they go one at a
// time.
void fill_span_portable(std::uint8_t* pixel, std::int32_t w, std::int32_t u, std::int32_t v, std::int32_t du,
                        std::int32_t dv, const std::uint8_t* texture) {
  constexpr bool little = std::endian::native == std::endian::little;
  constexpr std::uint64_t kLow7 = 0x7F7F'7F7F'7F7F'7F7Full, kHigh = 0x8080'8080'8080'8080ull;
  constexpr int kChunk = 64;  // pixels whose offsets are worked out at once, a whole number of words
  const auto u16 = static_cast<std::uint16_t>(u), v16 = static_cast<std::uint16_t>(v);
  const auto du16 = static_cast<std::uint16_t>(du), dv16 = static_cast<std::uint16_t>(dv);
  const auto lay = [](std::uint8_t* at, std::uint64_t texels) {
    // A byte's top bit of (b & 0x7F) + 0x7F, or-ed with b, is set exactly when b is not 0; spread to the
    // whole byte it chooses the texel over the pixel under it.
    const std::uint64_t set = (((texels & kLow7) + kLow7) | texels) & kHigh;
    const std::uint64_t keep_texel = (set >> 7) * 0xFF;
    std::uint64_t under;
    std::memcpy(&under, at, sizeof under);
    const std::uint64_t laid = (texels & keep_texel) | (under & ~keep_texel);
    std::memcpy(at, &laid, sizeof laid);
  };
  std::uint16_t at[kChunk];
  for (std::int32_t first = 0; first < w; first += kChunk) {
    const std::int32_t n = std::min(w - first, kChunk);
    const std::int32_t words = (n + 7) / 8;
    for (std::int32_t k = 0; k < 8 * words; ++k) {
      const auto uk = static_cast<std::uint16_t>(u16 + (first + k) * du16);
      const auto vk = static_cast<std::uint16_t>(v16 + (first + k) * dv16);
      at[k] = static_cast<std::uint16_t>((vk & 0xFF00) | uk >> 8);
    }
    const auto word_at = [&](std::int32_t k) {
      std::uint64_t texels = 0;
      for (int j = 0; j < 8; ++j) texels |= std::uint64_t{texture[at[k + j]]} << (little ? 8 * j : 56 - 8 * j);
      return texels;
    };
    std::uint8_t* const row = pixel + first;
    std::int32_t k = 0;
    for (; k + 8 <= n; k += 8) lay(row + k, word_at(k));
    if (k == n) continue;
    const int left = n - k;  // 1 to 7
    if (row + k + 8 <= gfx::back_buffer + gfx::kFrameBytes) {
      const std::uint64_t in_span = little ? ~std::uint64_t{0} >> (64 - 8 * left) : ~std::uint64_t{0} << (64 - 8 * left);
      lay(row + k, word_at(k) & in_span);
      continue;
    }
    for (; k < n; ++k)
      if (const std::uint8_t texel = texture[at[k]]; texel != 0) row[k] = texel;
  }
}

#if TONVEX_HAVE_AVX2_KERNELS
// Sixteen texels over the row, keeping the pixels under texel 0.
TONVEX_AVX2 void lay(std::uint8_t* at, __m128i texels) {
  const __m128i under = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i holes = _mm_cmpeq_epi8(texels, _mm_setzero_si128());
  _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_blendv_epi8(texels, under, holes));
}

// The texel offsets of span positions k to k + 15 in 16-bit lanes: the integer parts are bits 8 to 15 of
// u and v, which 16-bit lanes keep exactly through the wrapping additions (only bits 0 to 15 of u + k du
// count). ((v >> 8) & 0xFF) << 8 is v & 0xFF00.
TONVEX_AVX2 __m256i span_offsets(__m256i u, __m256i v) {
  return _mm256_or_si256(_mm256_and_si256(v, _mm256_set1_epi16(static_cast<short>(0xFF00))), _mm256_srli_epi16(u, 8));
}

// Sixteen texels, from the lowest byte up. The offsets leave the vector four at a time, as 64-bit
// numbers taken apart in general registers (one move out of the vector per offset was what the loop
// waited on), and each texel goes straight into its byte of the vector from the texture. Kept inline:
// the compiler, left to choose, called it and lost the time it saved.
TONVEX_AVX2 inline __attribute__((always_inline)) __m128i fetch_texels(const std::uint8_t* texture, __m256i offsets) {
  const __m128i first = _mm256_castsi256_si128(offsets), second = _mm256_extracti128_si256(offsets, 1);
  const auto q0 = static_cast<std::uint64_t>(_mm_cvtsi128_si64(first));
  const auto q1 = static_cast<std::uint64_t>(_mm_extract_epi64(first, 1));
  const auto q2 = static_cast<std::uint64_t>(_mm_cvtsi128_si64(second));
  const auto q3 = static_cast<std::uint64_t>(_mm_extract_epi64(second, 1));
  const auto at = [texture](std::uint64_t q, int k) { return texture[(q >> (16 * k)) & 0xFFFF]; };
  __m128i even = _mm_setzero_si128(), odd = _mm_setzero_si128();  // two chains of inserts, not one
  even = _mm_insert_epi8(even, at(q0, 0), 0);
  odd = _mm_insert_epi8(odd, at(q0, 1), 1);
  even = _mm_insert_epi8(even, at(q0, 2), 2);
  odd = _mm_insert_epi8(odd, at(q0, 3), 3);
  even = _mm_insert_epi8(even, at(q1, 0), 4);
  odd = _mm_insert_epi8(odd, at(q1, 1), 5);
  even = _mm_insert_epi8(even, at(q1, 2), 6);
  odd = _mm_insert_epi8(odd, at(q1, 3), 7);
  even = _mm_insert_epi8(even, at(q2, 0), 8);
  odd = _mm_insert_epi8(odd, at(q2, 1), 9);
  even = _mm_insert_epi8(even, at(q2, 2), 10);
  odd = _mm_insert_epi8(odd, at(q2, 3), 11);
  even = _mm_insert_epi8(even, at(q3, 0), 12);
  odd = _mm_insert_epi8(odd, at(q3, 1), 13);
  even = _mm_insert_epi8(even, at(q3, 2), 14);
  odd = _mm_insert_epi8(odd, at(q3, 3), 15);
  return _mm_or_si128(even, odd);
}

// x's low 16 bits in every 16-bit lane.
TONVEX_AVX2 __m256i low16(std::int32_t x) { return _mm256_set1_epi16(static_cast<short>(x & 0xFFFF)); }

// The offsets are worked out sixteen at a time in vector lanes and each texel inserted into its byte of a
// vector (a gather was slower); the sixteen texels are laid over the row in one blend.
TONVEX_AVX2 inline __attribute__((always_inline)) void fill_span_avx2(std::uint8_t* pixel, std::int32_t w, std::int32_t u, std::int32_t v, std::int32_t du,
                                std::int32_t dv, const std::uint8_t* texture) {
  const __m256i lane = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  __m256i uk = _mm256_add_epi16(low16(u), _mm256_mullo_epi16(lane, low16(du)));
  __m256i vk = _mm256_add_epi16(low16(v), _mm256_mullo_epi16(lane, low16(dv)));
  const __m256i du16 = low16(du * 16), dv16 = low16(dv * 16);
  std::int32_t k = 0;
  for (; k + 16 <= w; k += 16) {
    lay(pixel + k, fetch_texels(texture, span_offsets(uk, vk)));
    uk = _mm256_add_epi16(uk, du16);
    vk = _mm256_add_epi16(vk, dv16);
  }
  if (k == w) return;
  // The last one to fifteen pixels: the bytes past the span's end count as holes, so the 16-byte blend
  // writes back what stood there; only at the buffer's very end does it go pixel by pixel. The offsets past
  // the end still lie in the texture (every 16-bit offset does), so all sixteen are fetched, then cleared.
  const __m128i in_span = _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(w - k)),
                                         _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
  const __m128i last = _mm_and_si128(fetch_texels(texture, span_offsets(uk, vk)), in_span);
  if (pixel + k + 16 <= gfx::back_buffer + gfx::kFrameBytes) return lay(pixel + k, last);
  alignas(16) std::uint8_t texels[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(texels), last);
  for (int j = 0; k < w; ++k, ++j)
    if (texels[j] != 0) pixel[k] = texels[j];
}
#endif

}  // namespace

void scan_triangle_edges() {
  order_by_row(tri_vertices[0], tri_vertices[1]);
  order_by_row(tri_vertices[0], tri_vertices[2]);
  order_by_row(tri_vertices[1], tri_vertices[2]);
  walk_edge(tri_vertices[0], tri_vertices[1], short_side_edges);
  walk_edge(tri_vertices[1], tri_vertices[2], short_side_edges);
  walk_edge(tri_vertices[0], tri_vertices[2], long_side_edges);
}

// Each span covers columns left.x to right.x - 1: the right end is left to the neighbour, so two triangles
// that share an edge do not both draw it. A span whose ends coincide still draws its one pixel, with the
// short side's texel (the sides are exchanged only when the short side lies strictly to the right).
namespace {

// One row's span between the two sides: where it starts, its width and its texture steps.
struct Span {
  std::uint8_t* pixel;
  std::int32_t w, u, v, du, dv;
};

// Kept inline, so that the AVX2 build's rows and spans are one function (a call a span was about a tenth
// of the square's time).
inline __attribute__((always_inline)) Span span_of_row(std::int32_t r) {
  const EdgeEntry* left = &short_side_edges[r];
  const EdgeEntry* right = &long_side_edges[r];
  if (left->x > right->x) std::swap(left, right);  // unsigned 16-bit comparison
  std::int32_t w = static_cast<std::int32_t>(right->x) - static_cast<std::int32_t>(left->x);
  if (w == 0) w = 1;
  return {gfx::back_buffer + r * kRowBytes + left->x,
          w,
          static_cast<std::int32_t>(left->u) * 256,
          static_cast<std::int32_t>(left->v) * 256,
          span_step((static_cast<std::int32_t>(right->u) - static_cast<std::int32_t>(left->u)) * 256, w),
          span_step((static_cast<std::int32_t>(right->v) - static_cast<std::int32_t>(left->v)) * 256, w)};
}

#if TONVEX_HAVE_AVX2_KERNELS
TONVEX_AVX2 void fill_rows_avx2(const Span* spans, std::int32_t rows, const std::uint8_t* texture) {
  for (const Span* s = spans; s < spans + rows; ++s) fill_span_avx2(s->pixel, s->w, s->u, s->v, s->du, s->dv, texture);
}
#endif

}  // namespace

// All the rows' spans are worked out before the first is filled: a span's setup (its sides, its width, the
// divisions by it) is a chain of dependent steps, which behind the filling of the row before waited for
// that to finish; in a loop of their own the rows' chains overlap.
void fill_textured_triangle(const std::uint8_t* texture) {
  const std::int32_t top = static_cast<std::int16_t>(tri_vertices[0].y);
  const std::int32_t bottom = static_cast<std::int16_t>(tri_vertices[2].y);
  Span spans[kEdgeRows];
  std::int32_t rows = 0;
  for (std::int32_t r = top; r < bottom; ++r) spans[rows++] = span_of_row(r);
#if TONVEX_HAVE_AVX2_KERNELS
  if (detail::use_avx2) return fill_rows_avx2(spans, rows, texture);
#endif
  for (const Span* s = spans; s < spans + rows; ++s) fill_span_portable(s->pixel, s->w, s->u, s->v, s->du, s->dv, texture);
}

}  // namespace scenes
