// What scene 3 draws each frame: the tunnel, then the square over it.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>
#include <vector>

#include "gfx/tables.h"
#include "scenes/kernels.h"
#include "scenes/scene3.h"
#include "scenes/triangle_filler.h"
#include "state/images.h"

namespace scenes {

const std::uint8_t texture_sequence[16] = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 2, 2, 2, 2};

const ScreenPoint square_points[kSquarePoints] = {{-60, -60}, {60, 60},  {-60, 60},
                                                   {-60, -60}, {60, -60}, {60, 60}};
const TexturePoint square_uv[kSquarePoints] = {{0, 0}, {255, 255}, {0, 255}, {0, 0}, {255, 0}, {255, 255}};

namespace {

constexpr int kChunk = 16;  // pixels
static_assert(gfx::kFrameBytes % kChunk == 0);

// Eight texels in one 64-bit word, the first pixel's in the lowest byte of memory. The scroll is folded
// into the base, so each texel is one load at base + map entry.
std::uint64_t tunnel_word(const std::uint8_t* scrolled, int i) {
  constexpr bool little = std::endian::native == std::endian::little;
  std::uint64_t word = 0;
  for (int k = 0; k < 8; ++k) word |= std::uint64_t{scrolled[gfx::tunnel_map[i + k]]} << (little ? 8 * k : 56 - 8 * k);
  return word;
}

void store_word(int i, std::uint64_t word) { std::memcpy(gfx::back_buffer + i, &word, sizeof word); }

// Sixteen texels go out as two 64-bit stores: byte stores, one a pixel, were what held the loop back.
void draw_tunnel_portable(const std::uint8_t* scrolled) {
  for (int i = 0; i < gfx::kFrameBytes; i += kChunk) {
    const std::uint64_t first = tunnel_word(scrolled, i), second = tunnel_word(scrolled, i + 8);
    store_word(i, first);
    store_word(i + 8, second);
  }
}

#if TONVEX_HAVE_AVX2_KERNELS
// The AVX2 tunnel goes in blocks of 8 pixels by 2 rows: a block's map entries lie closer together than
// those of 16 pixels along a row (3.1 windows of 16 offsets on average against 4.5), and a window is the
// work. The rows are a whole number of blocks wide and the screen a whole number of blocks high.
constexpr int kBlockWidth = 8;
constexpr int kBlocksInRow = gfx::kScreenWidth / kBlockWidth;
constexpr int kChunks = gfx::kFrameBytes / kChunk;
static_assert(gfx::kScreenWidth % kBlockWidth == 0 && gfx::kScreenHeight % (kChunk / kBlockWidth) == 0);

// The offset of a block's first pixel: block b is the (b mod 40)th of row pair b / 40.
constexpr int block_start(int block) {
  return block / kBlocksInRow * 2 * gfx::kScreenWidth + block % kBlocksInRow * kBlockWidth;
}

// The block's sixteen texels fetched one at a time, as the portable tunnel does.
void draw_tunnel_block(const std::uint8_t* scrolled, int start) {
  const std::uint64_t top = tunnel_word(scrolled, start), bottom = tunnel_word(scrolled, start + gfx::kScreenWidth);
  store_word(start, top);
  store_word(start + gfx::kScreenWidth, bottom);
}

// Neighbouring pixels mostly look at nearby texels: the 16 map entries of a block fall into 3.1 runs of
// 16 offsets on average (a window each), so one 16-byte load and one byte shuffle fetch every texel of a
// window at once, where a texel at a time took a load, a shift and an or (a gather was slower still). The
// windows come from tunnel_map alone and are worked out once: each block's sorted entries, a window at the
// smallest entry not yet covered, and for each pixel its window and its place in it. A block whose
// windows would reach past offset 65,535 (and so, scrolled, past the doubled texture's end) keeps to the
// texel-at-a-time fetch. Blocks are grouped by their number of windows, so the loop over a block's windows
// always runs the same number of times in a row.
struct TunnelWindows {
  bool built = false;
  std::uint32_t tables_built = 0;  // the tables' build the windows were made from
  std::vector<std::uint16_t> chunks[kChunk + 1];       // by number of windows: the blocks' first pixels
  std::vector<std::uint16_t> bases[kChunk + 1];        // each block's window starts, in order
  std::vector<std::array<std::uint8_t, kChunk>> picks[kChunk + 1];  // per pixel: window << 4 | place
  static_assert(sizeof(std::array<std::uint8_t, kChunk>) == kChunk);  // two blocks' picks load as one
  std::vector<std::uint16_t> direct;                   // blocks fetched a texel at a time
};

TunnelWindows& tunnel_windows() {
  static TunnelWindows w;
  if (w.built && w.tables_built == gfx::lookup_tables_built) return w;
  w = TunnelWindows{};
  for (int chunk = 0; chunk < kChunks; ++chunk) {
    const auto start = static_cast<std::uint16_t>(block_start(chunk));
    std::array<std::uint16_t, kChunk> entries;
    for (int k = 0; k < kChunk; ++k)
      entries[static_cast<std::size_t>(k)] =
          gfx::tunnel_map[start + k / kBlockWidth * gfx::kScreenWidth + k % kBlockWidth];
    std::array<std::uint16_t, kChunk> sorted = entries;
    std::sort(sorted.begin(), sorted.end());
    std::array<std::uint16_t, kChunk> starts;
    int n = 0;
    for (std::uint16_t e : sorted)
      if (n == 0 || e >= starts[static_cast<std::size_t>(n - 1)] + kChunk) starts[static_cast<std::size_t>(n++)] = e;
    if (starts[static_cast<std::size_t>(n - 1)] > 65'535 - (kChunk - 1)) {
      w.direct.push_back(start);
      continue;
    }
    std::array<std::uint8_t, kChunk> pick;
    for (std::size_t k = 0; k < kChunk; ++k) {
      std::size_t window = 0;
      while (entries[k] >= starts[window] + kChunk) ++window;
      pick[k] = static_cast<std::uint8_t>(window << 4 | (entries[k] - starts[window]));
    }
    const auto size = static_cast<std::size_t>(n);
    w.chunks[size].push_back(start);
    w.bases[size].insert(w.bases[size].end(), starts.begin(), starts.begin() + n);
    w.picks[size].push_back(pick);
  }
  w.built = true;
  w.tables_built = gfx::lookup_tables_built;
  return w;
}

// A block's sixteen texels: the first eight are its top row's, the rest the row below.
TONVEX_AVX2 inline void store_block(int start, __m128i texels) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(gfx::back_buffer + start), texels);
  _mm_storeh_pd(reinterpret_cast<double*>(gfx::back_buffer + start + gfx::kScreenWidth), _mm_castsi128_pd(texels));
}

// For window number w, a pixel's pick XOR w << 4 is its place (below 16) when the pixel is the window's,
// and 16 or more otherwise; adding 0x70 with saturation keeps a place's low four bits and sets the top bit
// of the rest, which the shuffle turns into 0. The windows' shares are or-ed together. Two blocks with as
// many windows go through at once, one in each 16-byte half of the 32-byte registers (the shuffle keeps
// to its half), so the work a window takes serves 32 pixels; a last odd block goes alone. One instance
// for each number of windows, so that the loop over them unrolls completely.
TONVEX_AVX2 inline __m128i window_place(__m128i picks, int k) {
  return _mm_adds_epu8(_mm_xor_si128(picks, _mm_set1_epi8(static_cast<char>(k << 4))), _mm_set1_epi8(0x70));
}

template <int N>
TONVEX_AVX2 void draw_tunnel_windows(const std::uint8_t* scrolled, const TunnelWindows& windows) {
  const std::uint16_t* chunk = windows.chunks[N].data();
  const std::uint16_t* const end = chunk + windows.chunks[N].size();
  const std::uint16_t* base = windows.bases[N].data();
  const auto* pick = windows.picks[N].data();
  const auto window_at = [scrolled](std::uint16_t offset) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(scrolled + offset));
  };
  for (; end - chunk >= 2; chunk += 2, base += 2 * N, pick += 2) {
    const __m256i picks = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pick->data()));
    __m256i texels = _mm256_setzero_si256();
    for (int k = 0; k < N; ++k) {
      const __m256i window = _mm256_inserti128_si256(_mm256_castsi128_si256(window_at(base[k])), window_at(base[N + k]), 1);
      const __m256i place = _mm256_adds_epu8(_mm256_xor_si256(picks, _mm256_set1_epi8(static_cast<char>(k << 4))),
                                             _mm256_set1_epi8(0x70));
      texels = _mm256_or_si256(texels, _mm256_shuffle_epi8(window, place));
    }
    store_block(chunk[0], _mm256_castsi256_si128(texels));
    store_block(chunk[1], _mm256_extracti128_si256(texels, 1));
  }
  if (chunk == end) return;
  const __m128i picks = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pick->data()));
  __m128i texels = _mm_setzero_si128();
  for (int k = 0; k < N; ++k) texels = _mm_or_si128(texels, _mm_shuffle_epi8(window_at(base[k]), window_place(picks, k)));
  store_block(*chunk, texels);
}

template <int... N>
TONVEX_AVX2 void draw_tunnel_avx2(const std::uint8_t* scrolled, const TunnelWindows& windows,
                                  std::integer_sequence<int, N...>) {
  (draw_tunnel_windows<N + 1>(scrolled, windows), ...);
}
#endif

}  // namespace

// tunnel_map gives each pixel a 16-bit texture offset (low byte: angle, high byte: depth); the scroll is
// added to it as one 16-bit number, so a carry out of the column moves the row and a carry out of the row
// is dropped. The texture block holds the image twice, so the unreduced sum (below 131,072) indexes it
// directly and the wrap costs no masking.
void draw_tunnel() {
  const std::uint8_t* const scrolled = show::tunnel_texture + scene3_state.tunnel_scroll;
#if TONVEX_HAVE_AVX2_KERNELS
  if (detail::use_avx2) {
    const TunnelWindows& windows = tunnel_windows();
    draw_tunnel_avx2(scrolled, windows, std::make_integer_sequence<int, kChunk>{});
    for (std::uint16_t start : windows.direct) draw_tunnel_block(scrolled, start);
    return;
  }
#endif
  draw_tunnel_portable(scrolled);
}

// x' = (x c + y s) >> 8 + 160, y' = (x s - y c) >> 8 + 100, in 32 bits with arithmetic shifts. The y row
// is mirrored: at angle 0 a point (x, y) lands on (160 + x, 100 - y). For every angle the corners stay
// within x 74 to 245 and y 14 to 185.
void rotate_square() {
  const std::int32_t c = gfx::cos_table[scene3_state.square_angle];
  const std::int32_t s = gfx::sin_table[scene3_state.square_angle];
  for (int i = 0; i < kSquarePoints; ++i) {
    const std::int32_t x = square_points[i].x, y = square_points[i].y;
    scene3_state.screen_points[i] = {static_cast<std::int16_t>(((x * c + y * s) >> 8) + 160),
                                     static_cast<std::int16_t>(((x * s - y * c) >> 8) + 100)};
  }
}

void draw_square_triangle(int first, const std::uint8_t* texture) {
  for (int k = 0; k < 3; ++k) {
    const ScreenPoint& p = scene3_state.screen_points[first + k];
    const TexturePoint& t = square_uv[first + k];
    tri_vertices[k] = {static_cast<std::uint16_t>(p.x), t.u, static_cast<std::uint16_t>(p.y), t.v};
  }
  scan_triangle_edges();
  fill_textured_triangle(texture);
}

void draw_square() {
  rotate_square();
  const std::uint8_t* texture = square_texture(texture_sequence[scene3_state.texture_frame]);
  draw_square_triangle(0, texture);
  draw_square_triangle(3, texture);
}

const std::uint8_t* square_texture(int number) {
  switch (number) {
    case 1: return show::square_texture_1;
    case 2: return show::square_texture_2;
    default: return show::square_texture_3;
  }
}

}  // namespace scenes
