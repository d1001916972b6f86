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

void store_word(int i, std::uint64_t word) { std::memcpy(gfx::back_buffer + i, &word, sizeof word); }

// The portable tunnel goes by words of 8 pixels, and within a word by runs of pixels with the same map
// entry: 58% of pixels have their left neighbour's entry, so a word holds 3.9 runs on average, and a run
// costs one entry and one texel where each of its pixels took one of each. A word's runs are its pattern,
// one bit for each pixel after the first that starts a run; the words are grouped by pattern, and one
// instance for each of the 128 patterns builds its words' texels with no decision left to make. The runs'
// entries are kept in the order they are drawn (fewer to read than the map itself), with each word's
// first pixel. Worked out from tunnel_map alone, once.
constexpr int kWordPixels = 8;
constexpr unsigned kPatterns = 1u << (kWordPixels - 1);

// Whether pixel k of a word starts a run (the first always does).
constexpr bool starts_run(unsigned pattern, int k) { return ((pattern << 1 | 1u) >> k & 1u) != 0; }

struct TunnelRuns {
  bool built = false;
  std::uint32_t tables_built = 0;  // the tables' build the runs were made from
  std::vector<std::uint16_t> words[kPatterns];    // by pattern: the words' first pixels
  std::vector<std::uint16_t> entries[kPatterns];  // each word's runs' entries, in order
};

TunnelRuns& tunnel_runs() {
  static TunnelRuns r;
  if (r.built && r.tables_built == gfx::lookup_tables_built) return r;
  r = TunnelRuns{};
  for (int i = 0; i < gfx::kFrameBytes; i += kWordPixels) {
    unsigned pattern = 0;
    for (int k = 1; k < kWordPixels; ++k)
      if (gfx::tunnel_map[i + k] != gfx::tunnel_map[i + k - 1]) pattern |= 1u << (k - 1);
    r.words[pattern].push_back(static_cast<std::uint16_t>(i));
    for (int k = 0; k < kWordPixels; ++k)
      if (starts_run(pattern, k)) r.entries[pattern].push_back(gfx::tunnel_map[i + k]);
  }
  r.built = true;
  r.tables_built = gfx::lookup_tables_built;
  return r;
}

// The bytes of a word that a run from pixel `first` covers, each 0x01: a texel times it fills the run.
constexpr std::uint64_t run_bytes(unsigned pattern, int first) {
  constexpr bool little = std::endian::native == std::endian::little;
  std::uint64_t bytes = 0;
  int k = first;
  do {
    bytes |= std::uint64_t{1} << (little ? 8 * k : 56 - 8 * k);
    ++k;
  } while (k < kWordPixels && !starts_run(pattern, k));
  return bytes;
}

template <unsigned Pattern, int... K>
void draw_tunnel_runs(const std::uint8_t* scrolled, const TunnelRuns& runs, std::integer_sequence<int, K...>) {
  const std::uint16_t* entry = runs.entries[Pattern].data();
  for (const std::uint16_t i : runs.words[Pattern]) {
    std::uint64_t word = 0;
    // Each pixel that starts a run: its texel into all the run's bytes.
    ((starts_run(Pattern, K) ? (word |= std::uint64_t{scrolled[*entry++]} * run_bytes(Pattern, K)) : 0), ...);
    store_word(i, word);
  }
}

template <unsigned... P>
void draw_tunnel_portable(const std::uint8_t* scrolled, const TunnelRuns& runs, std::integer_sequence<unsigned, P...>) {
  (draw_tunnel_runs<P>(scrolled, runs, std::make_integer_sequence<int, kWordPixels>{}), ...);
}

#if TONVEX_HAVE_AVX2_KERNELS
// The AVX2 tunnel goes in blocks of 8 pixels by 4 rows, whose 32 map entries fall into 3.9 windows of 16
// offsets on average (a window each): one 16-byte load of the texture, held in both halves of a 32-byte
// register, and one byte shuffle fetch every texel of a window for the whole block at once, where a
// texel at a time took a load, a shift and an or (a gather was slower still). A block of 16 pixels along
// a row needed 4.5 windows for half as many pixels. Near the centre, where the map's entries spread, a
// block of more than 16 windows goes as its two halves of 8 by 2 (3.1 windows each on average over the
// screen), two such halves with as many windows side by side in one register.
constexpr int kBlockWidth = 8;
constexpr int kWindow = 16;  // texels
constexpr int kMostWindows = 16;  // a pick has four bits for the window
constexpr int kBlocksInRow = gfx::kScreenWidth / kBlockWidth;
constexpr int kTallBlocks = gfx::kFrameBytes / (4 * kBlockWidth);
static_assert(gfx::kScreenWidth % kBlockWidth == 0 && gfx::kScreenHeight % 4 == 0);

// The offset of a tall block's first pixel: block b is the (b mod 40)th of rows 4 (b / 40) to 4 (b / 40) + 3.
constexpr int tall_block_start(int block) {
  return block / kBlocksInRow * 4 * gfx::kScreenWidth + block % kBlocksInRow * kBlockWidth;
}

// Eight texels in one 64-bit word, the first pixel's in the lowest byte of memory. The scroll is folded
// into the base, so each texel is one load at base + map entry.
std::uint64_t tunnel_word(const std::uint8_t* scrolled, int i) {
  constexpr bool little = std::endian::native == std::endian::little;
  std::uint64_t word = 0;
  for (int k = 0; k < 8; ++k) word |= std::uint64_t{scrolled[gfx::tunnel_map[i + k]]} << (little ? 8 * k : 56 - 8 * k);
  return word;
}

// The half block's sixteen texels fetched one at a time, as the portable tunnel does.
void draw_tunnel_block(const std::uint8_t* scrolled, int start) {
  const std::uint64_t top = tunnel_word(scrolled, start), bottom = tunnel_word(scrolled, start + gfx::kScreenWidth);
  store_word(start, top);
  store_word(start + gfx::kScreenWidth, bottom);
}

// The windows come from tunnel_map alone and are worked out once: a block's sorted entries, a window at the
// smallest entry not yet covered, and for each pixel its window and its place in it. A half block whose
// windows would reach past offset 65,535 (and so, scrolled, past the doubled texture's end) keeps to the
// texel-at-a-time fetch. Blocks are grouped by their number of windows, so the loop over a block's
// windows always runs the same number of times in a row.
struct TunnelWindows {
  struct Group {
    std::vector<std::uint16_t> starts;  // the blocks' first pixels
    std::vector<std::uint16_t> bases;   // each block's window starts, in order
    std::vector<std::uint8_t> picks;    // per pixel, in 16-byte halves of two rows: window << 4 | place
  };
  bool built = false;
  std::uint32_t tables_built = 0;  // the tables' build the windows were made from
  Group tall[kMostWindows + 1];    // 8 by 4, by number of windows
  Group half[kMostWindows + 1];    // 8 by 2
  std::vector<std::uint16_t> direct;  // half blocks fetched a texel at a time
};

// The pixels' map entries, two rows of 8 after another, from the block's first pixel.
template <std::size_t Pixels>
std::array<std::uint16_t, Pixels> block_entries(int start) {
  std::array<std::uint16_t, Pixels> entries;
  for (std::size_t k = 0; k < Pixels; ++k)
    entries[k] = gfx::tunnel_map[static_cast<std::size_t>(start) + k / kBlockWidth * gfx::kScreenWidth + k % kBlockWidth];
  return entries;
}

// Puts the block into the group of its number of windows; false when it has more than kMostWindows or a
// window past the texture's end.
template <std::size_t Pixels>
bool add_block(TunnelWindows::Group* groups, int start, const std::array<std::uint16_t, Pixels>& entries) {
  std::array<std::uint16_t, Pixels> sorted = entries;
  std::sort(sorted.begin(), sorted.end());
  std::array<std::uint16_t, Pixels> bases;
  std::size_t n = 0;
  for (std::uint16_t e : sorted)
    if (n == 0 || e >= bases[n - 1] + kWindow) bases[n++] = e;
  if (n > kMostWindows || bases[n - 1] > 65'535 - (kWindow - 1)) return false;
  TunnelWindows::Group& g = groups[n];
  g.starts.push_back(static_cast<std::uint16_t>(start));
  g.bases.insert(g.bases.end(), bases.begin(), bases.begin() + static_cast<std::ptrdiff_t>(n));
  for (std::uint16_t e : entries) {
    std::size_t window = 0;
    while (e >= bases[window] + kWindow) ++window;
    g.picks.push_back(static_cast<std::uint8_t>(window << 4 | (e - bases[window])));
  }
  return true;
}

TunnelWindows& tunnel_windows() {
  static TunnelWindows w;
  if (w.built && w.tables_built == gfx::lookup_tables_built) return w;
  w = TunnelWindows{};
  for (int block = 0; block < kTallBlocks; ++block) {
    const int start = tall_block_start(block);
    if (add_block(w.tall, start, block_entries<32>(start))) continue;
    for (const int half : {start, start + 2 * gfx::kScreenWidth})
      if (!add_block(w.half, half, block_entries<16>(half))) w.direct.push_back(static_cast<std::uint16_t>(half));
  }
  w.built = true;
  w.tables_built = gfx::lookup_tables_built;
  return w;
}

// A half block's sixteen texels: the first eight are its top row's, the rest the row below.
TONVEX_AVX2 inline void store_block(int start, __m128i texels) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(gfx::back_buffer + start), texels);
  _mm_storeh_pd(reinterpret_cast<double*>(gfx::back_buffer + start + gfx::kScreenWidth), _mm_castsi128_pd(texels));
}

// The windows go from the last to the first, and each lays its texels over what the later ones left: a
// pixel of window w has the pick w << 4 | place, and for window k a saturating addition or subtraction
// makes that 0x70 | place when w is k (top bit clear: the shuffle takes the place, the blend the window's
// texel), 128 or more when w is later (top bit set: the blend keeps the later window's texel), and
// anything when w is earlier (an earlier window, still to come, lays the pixel's own texel over it). So a
// window takes one operation besides its shuffle and its blend, where it took two and an or (a tenth of
// the tunnel's instructions). The shuffle keeps to each 16-byte half of the 32-byte registers: a tall
// block has its window in both halves, two half blocks each have their own in theirs, so the work a
// window takes serves 32 pixels; a last odd half block goes alone. One instance for each number of
// windows, so that the loop over them unrolls completely.
template <int K>
TONVEX_AVX2 inline __m256i window_control(__m256i picks) {
  if constexpr (K < 7) return _mm256_adds_epu8(picks, _mm256_set1_epi8(static_cast<char>(0x70 - 16 * K)));
  else if constexpr (K == 7) return picks;
  else return _mm256_subs_epu8(picks, _mm256_set1_epi8(static_cast<char>(16 * K - 0x70)));
}

template <int K>
TONVEX_AVX2 inline __m128i window_control(__m128i picks) {
  if constexpr (K < 7) return _mm_adds_epu8(picks, _mm_set1_epi8(static_cast<char>(0x70 - 16 * K)));
  else if constexpr (K == 7) return picks;
  else return _mm_subs_epu8(picks, _mm_set1_epi8(static_cast<char>(16 * K - 0x70)));
}

TONVEX_AVX2 inline __m128i window_at(const std::uint8_t* scrolled, std::uint16_t offset) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(scrolled + offset));
}

// Window K's texels laid over `texels`, then the windows below it; `window(k)` loads window k.
template <int K, typename Vector, typename Window>
TONVEX_AVX2 inline __attribute__((always_inline)) Vector lay_windows(Vector texels, Vector picks, const Window& window) {
  const Vector control = window_control<K>(picks);
  if constexpr (sizeof(Vector) == 32)
    texels = _mm256_blendv_epi8(_mm256_shuffle_epi8(window(K), control), texels, control);
  else
    texels = _mm_blendv_epi8(_mm_shuffle_epi8(window(K), control), texels, control);
  if constexpr (K == 0) return texels;
  else return lay_windows<K - 1>(texels, picks, window);
}

// The last window's shuffle starts the texels (every pixel's window is at most it), the rest are laid over.
// Up to the eighth window, its pixels' picks already have the top bit clear and the place in the low four
// bits, and the other pixels' shuffled bytes are laid over, so the picks are the last window's control.
template <int N, typename Vector, typename Window>
TONVEX_AVX2 inline __attribute__((always_inline)) Vector block_texels(Vector picks, const Window& window) {
  Vector control = picks;
  if constexpr (N - 1 > 7) control = window_control<N - 1>(picks);
  Vector texels;
  if constexpr (sizeof(Vector) == 32) texels = _mm256_shuffle_epi8(window(N - 1), control);
  else texels = _mm_shuffle_epi8(window(N - 1), control);
  if constexpr (N == 1) return texels;
  else return lay_windows<N - 2>(texels, picks, window);
}

template <int N>
TONVEX_AVX2 void draw_tall_blocks(const std::uint8_t* scrolled, const TunnelWindows::Group& g) {
  const std::uint16_t* base = g.bases.data();
  const std::uint8_t* pick = g.picks.data();
  for (const std::uint16_t start : g.starts) {
    const __m256i picks = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pick));
    const auto window = [&](int k) TONVEX_AVX2 { return _mm256_broadcastsi128_si256(window_at(scrolled, base[k])); };
    const __m256i texels = block_texels<N>(picks, window);
    store_block(start, _mm256_castsi256_si128(texels));
    store_block(start + 2 * gfx::kScreenWidth, _mm256_extracti128_si256(texels, 1));
    base += N;
    pick += 32;
  }
}

template <int N>
TONVEX_AVX2 void draw_half_blocks(const std::uint8_t* scrolled, const TunnelWindows::Group& g) {
  const std::uint16_t* start = g.starts.data();
  const std::uint16_t* const end = start + g.starts.size();
  const std::uint16_t* base = g.bases.data();
  const std::uint8_t* pick = g.picks.data();
  for (; end - start >= 2; start += 2, base += 2 * N, pick += 32) {
    const __m256i picks = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pick));
    const auto window = [&](int k) TONVEX_AVX2 {
      return _mm256_inserti128_si256(_mm256_castsi128_si256(window_at(scrolled, base[k])), window_at(scrolled, base[N + k]), 1);
    };
    const __m256i texels = block_texels<N>(picks, window);
    store_block(start[0], _mm256_castsi256_si128(texels));
    store_block(start[1], _mm256_extracti128_si256(texels, 1));
  }
  if (start == end) return;
  const __m128i picks = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pick));
  const auto window = [&](int k) TONVEX_AVX2 { return window_at(scrolled, base[k]); };
  store_block(*start, block_texels<N>(picks, window));
}

template <int... N>
TONVEX_AVX2 void draw_tunnel_avx2(const std::uint8_t* scrolled, const TunnelWindows& windows,
                                  std::integer_sequence<int, N...>) {
  (draw_tall_blocks<N + 1>(scrolled, windows.tall[N + 1]), ...);
  (draw_half_blocks<N + 1>(scrolled, windows.half[N + 1]), ...);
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
    draw_tunnel_avx2(scrolled, windows, std::make_integer_sequence<int, kMostWindows>{});
    for (std::uint16_t start : windows.direct) draw_tunnel_block(scrolled, start);
    return;
  }
#endif
  draw_tunnel_portable(scrolled, tunnel_runs(), std::make_integer_sequence<unsigned, kPatterns>{});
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
