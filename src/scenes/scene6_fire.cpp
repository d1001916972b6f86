// The fire of scene 6: a field of heat values seeded along its bottom row and averaged upward each frame.
#include "gfx/display.h"
#include "scenes/kernels.h"
#include "scenes/scene6.h"

namespace scenes {

namespace {
constexpr int kSeedsPerFrame = 6;
constexpr int kFirstRisingRow = 31;  // rows 0 to 30 are never written and stay 0
constexpr int kFirstShownRow = 30;
constexpr int kLastShownRow = 95;
constexpr int kScreenTop = 60;
using gfx::kScreenWidth;

// Rise: each cell of rows 31 to 98 takes the average of the cell below it, the one two below, and the
// below cell's left and right neighbours, less one while it is above 0. Walking the source cells in
// increasing order and writing each result one row up never reads a cell already rewritten, so this one
// in-place pass sees the field as it stood after seeding. Neighbours run on across row ends (the field is
// one run of bytes), as they always did; the sum of four bytes needs more than 8 bits.
constexpr int kFirstSource = (kFirstRisingRow + 1) * kFireColumns;
constexpr int kSourceEnd = kFireRows * kFireColumns;

void rise_portable(std::uint8_t* field) {
  for (int i = kFirstSource; i < kSourceEnd; ++i) {
    int h = (field[i] + field[i + kFireColumns] + field[i - 1] + field[i + 1]) / 4;
    if (h > 0) --h;
    field[i - kFireColumns] = static_cast<std::uint8_t>(h);
  }
}

// Draw: field rows 30 to 95, each cell a 2 x 2 block of its heat as the palette index; both screen rows are
// written in the one pass over the cells.
void draw_portable(const std::uint8_t* field) {
  for (int r = kFirstShownRow; r <= kLastShownRow; ++r) {
    std::uint8_t* top = gfx::back_buffer + (kScreenTop + 2 * (r - kFirstShownRow)) * kScreenWidth;
    std::uint8_t* below = top + kScreenWidth;
    const std::uint8_t* cells = field + r * kFireColumns;
    for (int c = 0; c < kFireColumns; ++c) top[2 * c] = top[2 * c + 1] = below[2 * c] = below[2 * c + 1] = cells[c];
  }
}

#if TONVEX_HAVE_AVX2_KERNELS
// The rise 32 cells at a time, in increasing order as above: a step writes 160 cells behind the first cell
// it reads, and every later step reads from this step's last cell on, so it too sees the seeded field.
// Sums in 16-bit lanes; "less one while above 0" is a saturating subtraction.
TONVEX_AVX2 __m256i load(const std::uint8_t* at) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)); }

TONVEX_AVX2 void rise_avx2(std::uint8_t* field) {
  static_assert((kSourceEnd - kFirstSource) % 32 == 0);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i one = _mm256_set1_epi8(1);
  for (int i = kFirstSource; i < kSourceEnd; i += 32) {
    const __m256i here = load(field + i), below = load(field + i + kFireColumns);
    const __m256i left = load(field + i - 1), right = load(field + i + 1);
    const __m256i low = _mm256_add_epi16(
        _mm256_add_epi16(_mm256_unpacklo_epi8(here, zero), _mm256_unpacklo_epi8(below, zero)),
        _mm256_add_epi16(_mm256_unpacklo_epi8(left, zero), _mm256_unpacklo_epi8(right, zero)));
    const __m256i high = _mm256_add_epi16(
        _mm256_add_epi16(_mm256_unpackhi_epi8(here, zero), _mm256_unpackhi_epi8(below, zero)),
        _mm256_add_epi16(_mm256_unpackhi_epi8(left, zero), _mm256_unpackhi_epi8(right, zero)));
    // The unpacks and the pack work within each 16-byte half, so the cells come back in their order.
    const __m256i average = _mm256_packus_epi16(_mm256_srli_epi16(low, 2), _mm256_srli_epi16(high, 2));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(field + i - kFireColumns), _mm256_subs_epu8(average, one));
  }
}

// Each 16 cells become 32 doubled bytes, stored on both screen rows.
TONVEX_AVX2 void draw_avx2(const std::uint8_t* field) {
  static_assert(kFireColumns % 16 == 0);
  for (int r = kFirstShownRow; r <= kLastShownRow; ++r) {
    std::uint8_t* top = gfx::back_buffer + (kScreenTop + 2 * (r - kFirstShownRow)) * kScreenWidth;
    const std::uint8_t* cells = field + r * kFireColumns;
    for (int c = 0; c < kFireColumns; c += 16) {
      // Cells 0-7 in the low half and 8-15 in the high half, then each byte beside itself.
      const __m256i sixteen = _mm256_permute4x64_epi64(
          _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + c))), 0x50);
      const __m256i doubled = _mm256_unpacklo_epi8(sixteen, sixteen);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(top + 2 * c), doubled);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(top + kScreenWidth + 2 * c), doubled);
    }
  }
}
#endif

}  // namespace

// A linear congruential step, 129 x S + 0x361962E9 modulo 2^32 (unsigned arithmetic wraps), and the high
// half of the new state, whose bits are the better mixed, reduced modulo n.
std::uint16_t random_below(std::uint16_t n) {
  std::uint32_t& s = scene6_state.random_state;
  s = 129u * s + 907'633'385u;
  return static_cast<std::uint16_t>((s >> 16) % n);
}

void fire_step() {
  std::uint8_t* field = scene6_state.fire_field;

  // Seeds: two cells of the bottom row at a time, columns 5 + a and 6 + a, heat 70 to 149. A later seed of
  // the same frame overwrites an earlier one; the row is never cleared, so old seeds keep burning.
  std::uint8_t* bottom = field + (kFireRows - 1) * kFireColumns;
  for (int i = 0; i < kSeedsPerFrame; ++i) {
    const int a = random_below(150);
    const int b = random_below(80);
    bottom[5 + a] = bottom[6 + a] = static_cast<std::uint8_t>(70 + b);
  }

#if TONVEX_HAVE_AVX2_KERNELS
  if (detail::use_avx2) {
    rise_avx2(field);
    draw_avx2(field);
    return;
  }
#endif
  rise_portable(field);
  draw_portable(field);
}

}  // namespace scenes
