// The textured triangle filler on small triangles worked out by hand, in each build of its spans that the
// processor can run (portable, AVX2). The back buffer starts as '.', and
// the "letters" texture gives each (u, v) with u, v below 8 its own printable texel, 'A' + 8v + u, so a
// picture shows which texel landed on each pixel:
//   v = 0: A B C D E F G H    v = 1: I J K L M N O P    v = 2: Q R S T U V W X    v = 3: Y Z [ \ ...
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "gfx/display.h"
#include "scenes/kernels.h"
#include "scenes/triangle_filler.h"

namespace {

using Texture = std::vector<std::uint8_t>;

Texture letters() {
  Texture t(65'536, '#');
  for (int v = 0; v < 8; ++v)
    for (int u = 0; u < 8; ++u) t[v * 256 + u] = static_cast<std::uint8_t>('A' + 8 * v + u);
  return t;
}

Texture solid(char c) { return Texture(65'536, static_cast<std::uint8_t>(c)); }

Texture letters_with(std::initializer_list<std::tuple<int, int, std::uint8_t>> texels) {
  Texture t = letters();
  for (auto [u, v, value] : texels) t[v * 256 + u] = value;
  return t;
}

struct Corner {
  int x, y, u, v;
};

struct Triangle {
  Corner corners[3];
  Texture texture;
};

struct Case {
  const char* name;
  std::vector<Triangle> triangles;  // drawn in this order
  std::vector<std::string> picture;  // rows 0.. of the top-left corner of back_buffer; the rest stays '.'
};

void draw(const Triangle& t) {
  for (int i = 0; i < 3; ++i) {
    const Corner& c = t.corners[i];
    scenes::tri_vertices[i] = {static_cast<std::uint16_t>(c.x), static_cast<std::uint16_t>(c.u),
                               static_cast<std::uint16_t>(c.y), static_cast<std::uint16_t>(c.v)};
  }
  scenes::scan_triangle_edges();
  scenes::fill_textured_triangle(t.texture.data());
}

std::vector<std::string> picture_of_back_buffer(std::size_t rows, std::size_t columns) {
  std::vector<std::string> picture;
  for (std::size_t r = 0; r < rows; ++r)
    picture.emplace_back(reinterpret_cast<const char*>(gfx::back_buffer + r * 320), columns);
  return picture;
}

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class FillerTable : public ::testing::TestWithParam<Case> {};

TEST_P(FillerTable, DrawsExactlyThePixelsWorkedOutByHand) {
  const Case& c = GetParam();
  const scenes::KernelSet before = scenes::kernel_set();
  for (const scenes::KernelSet set : {scenes::KernelSet::portable, scenes::KernelSet::avx2}) {
    if (!scenes::use_kernel_set(set)) continue;  // this processor cannot run it
    SCOPED_TRACE(set == scenes::KernelSet::avx2 ? "AVX2 spans" : "portable spans");
    std::memset(gfx::back_buffer, '.', sizeof gfx::back_buffer);
    for (const Triangle& t : c.triangles) draw(t);

    const std::size_t rows = c.picture.size(), columns = c.picture[0].size();
    EXPECT_EQ(picture_of_back_buffer(rows, columns), c.picture);
    for (int i = 0; i < gfx::kFrameBytes; ++i) {
      if (static_cast<std::size_t>(i / 320) < rows && static_cast<std::size_t>(i % 320) < columns) continue;
      ASSERT_EQ(gfx::back_buffer[i], '.') << "written outside the triangle at row " << i / 320 << ", column "
                                          << i % 320;
    }
  }
  scenes::use_kernel_set(before);
}

// Corners are (x, y, u, v).
const Case kCases[] = {
    {"flat_top_right_ends_left_out",
     // The edge along the top row writes nothing; every span stops one column short of its right end.
     {{{{2, 1, 0, 0}, {6, 1, 4, 0}, {2, 5, 0, 4}}, letters()}},
     {"........",
      "..ABCD..",
      "..IJK...",
      "..QR....",
      "..Y.....",
      "........"}},
    {"flat_bottom_given_out_of_order",
     // Sorted to (1,1) (4,4) (1,4): the top row is a single pixel and the bottom row (4) is not drawn.
     {{{{4, 4, 3, 3}, {1, 1, 0, 0}, {1, 4, 0, 3}}, letters()}},
     {"......",
      ".A....",
      ".I....",
      ".QR...",
      "......"}},
    {"sides_meeting_take_the_short_sides_texel",
     // Rows 1 and 3: both sides cross at one column with different (u, v); the one pixel is the short
     // side's texel (D = (3,0), T = (3,2)), not the long side's (I = (0,1), Y = (0,3)).
     {{{{2, 0, 0, 0}, {2, 2, 6, 0}, {4, 4, 0, 4}}, letters()}},
     {"..A...",
      "..D...",
      "..G...",
      "...T..",
      "......"}},
    {"equal_rows_keep_their_order",
     // The first two corners share the top row and stay in the given order, so the second one's edge to
     // the bottom is the short side, whose texels K and R win where the sides meet (rows 1 and 2).
     {{{{2, 0, 0, 0}, {3, 0, 3, 0}, {2, 3, 0, 3}}, letters()}},
     {"..A.",
      "..K.",
      "..R.",
      "...."}},
    {"zero_texels_are_transparent_and_255_is_drawn",
     {{{{2, 1, 0, 0}, {6, 1, 4, 0}, {2, 5, 0, 4}}, letters_with({{1, 0, 0}, {0, 2, 0}, {3, 0, 255}})}},
     {"........",
      "..A.C\xff..",
      "..IJK...",
      "...R....",
      "..Y.....",
      "........"}},
    {"texture_coordinates_wrap_at_256",
     {{{{2, 1, 256, 512}, {6, 1, 260, 512}, {2, 5, 256, 516}}, letters()}},
     {"........",
      "..ABCD..",
      "..IJK...",
      "..QR....",
      "..Y.....",
      "........"}},
    {"edge_steps_truncate_toward_zero",
     // The long side goes from x 6 to x 4 over 6 rows: a step of -512/6 = -85.33, truncated to -85. Row 3
     // is then 1536 - 255 = 1281, column 5; a step rounded down (-86) would give 1278, column 4.
     {{{{6, 0, 0, 0}, {9, 3, 0, 0}, {4, 6, 0, 0}}, letters()}},
     {"......A...",
      ".....AA...",
      ".....AAA..",
      ".....AAAA.",
      "....AAA...",
      "....A.....",
      ".........."}},
    {"square_halves_share_the_diagonal_lower_then_upper",
     // Halves of the square (1,1)-(5,5) split along the diagonal from (1,1): the lower-left half first.
     // Each diagonal pixel is the left end of the upper-right half's span, so that half owns it.
     {{{{1, 1, 0, 0}, {5, 5, 0, 0}, {1, 5, 0, 0}}, solid('a')},
      {{{1, 1, 0, 0}, {5, 1, 0, 0}, {5, 5, 0, 0}}, solid('b')}},
     {"......",
      ".bbbb.",
      ".abbb.",
      ".aabb.",
      ".aaab.",
      "......"}},
    {"square_halves_share_the_diagonal_upper_then_lower",
     // The other order: the only pixel the lower-left half draws over its neighbour is the top corner,
     // where its span's two ends coincide.
     {{{{1, 1, 0, 0}, {5, 1, 0, 0}, {5, 5, 0, 0}}, solid('b')},
      {{{1, 1, 0, 0}, {5, 5, 0, 0}, {1, 5, 0, 0}}, solid('a')}},
     {"......",
      ".abbb.",
      ".abbb.",
      ".aabb.",
      ".aaab.",
      "......"}},
};

INSTANTIATE_TEST_SUITE_P(Triangles, FillerTable, ::testing::ValuesIn(kCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
