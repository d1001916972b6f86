// The two builds of the tunnel scene's drawing give the same frames: the tunnel at scrolls across the
// texture's wrap, and the square at every angle over it, with textures full of transparent holes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "gfx/display.h"
#include "gfx/tables.h"
#include "scenes/kernels.h"
#include "scenes/scene3.h"
#include "scenes/scenes.h"
#include "scenes/triangle_filler.h"
#include "tunnel_textures.h"

namespace {

using scenes::KernelSet;
using scenes::scene3_state;

int first_difference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i]) return static_cast<int>(i);
  return -1;
}

class Scene3KernelSets : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gfx::build_lookup_tables(); }
  void SetUp() override {
    if (!scenes::kernel_set_available(KernelSet::avx2)) GTEST_SKIP() << "this processor has no AVX2";
    scenes::reset_scene3_state();
    // Holes in runs of every length from 0 to 7 and single texels between them, so that the 8-pixel blends
    // meet every mix of holes and texels; the last texel of each texture is one, the first is a hole.
    for (auto& square : images.square)
      for (std::uint32_t o = 0; o < 65'536; ++o) {
        const std::uint32_t run = (o >> 3) % 8;
        square[o] = o % 8 < run ? 0 : static_cast<std::uint8_t>(1 + (o * 40503u >> 9) % 255);
      }
    images.square[0][0] = 0;
    images.square[0][65'535] = 200;
  }
  void TearDown() override { scenes::use_kernel_set(KernelSet::avx2); }

  // One whole animation frame as the scene draws it, in the given set, from a back buffer of a known
  // pattern (a stale pixel must never show through either build's tunnel).
  std::vector<std::uint8_t> frame(KernelSet set) {
    EXPECT_TRUE(scenes::use_kernel_set(set));
    for (int i = 0; i < gfx::kFrameBytes; ++i) gfx::back_buffer[i] = static_cast<std::uint8_t>(i * 7 + 3);
    scenes::draw_tunnel();
    scenes::draw_square();
    return {gfx::back_buffer, gfx::back_buffer + gfx::kFrameBytes};
  }

  // The tunnel alone, over a back buffer of a known pattern: every pixel must be the tunnel's.
  std::vector<std::uint8_t> tunnel(KernelSet set) {
    EXPECT_TRUE(scenes::use_kernel_set(set));
    for (int i = 0; i < gfx::kFrameBytes; ++i) gfx::back_buffer[i] = static_cast<std::uint8_t>(i * 7 + 3);
    scenes::draw_tunnel();
    return {gfx::back_buffer, gfx::back_buffer + gfx::kFrameBytes};
  }

  tunnel_testing::SceneImages images;
};

TEST_F(Scene3KernelSets, EveryAngleGivesTheSameFrameInBothBuilds) {
  for (int angle = 0; angle < 256; ++angle) {
    scene3_state.square_angle = static_cast<std::uint8_t>(angle);
    scene3_state.tunnel_scroll = static_cast<std::uint16_t>(angle * 65'035);  // strides over the wrap
    scene3_state.texture_frame = angle % 16;
    const auto portable = frame(KernelSet::portable);
    const auto avx2 = frame(KernelSet::avx2);
    const int at = first_difference(portable, avx2);
    EXPECT_EQ(at, -1) << "angle " << angle << ": first differing pixel at row " << at / 320 << ", column "
                      << at % 320;
  }
}

TEST_F(Scene3KernelSets, TheTunnelAtTheLargestScrollsIsTheSameInBothBuilds) {
  for (std::uint32_t scroll : {0u, 1u, 2u, 3u, 65'532u, 65'533u, 65'534u, 65'535u}) {
    scene3_state.tunnel_scroll = static_cast<std::uint16_t>(scroll);
    const auto portable = tunnel(KernelSet::portable);
    const auto avx2 = tunnel(KernelSet::avx2);
    EXPECT_EQ(first_difference(portable, avx2), -1) << "scroll " << scroll;
    EXPECT_EQ(avx2[0], tunnel_testing::tunnel_texel((gfx::tunnel_map[0] + scroll) & 0xFFFF));
  }
}

// The AVX2 tunnel fetches from windows worked out from the map once; a changed map must be followed, and
// maps unlike the show's must come out the same too: chunks of one entry, of sixteen far-apart entries,
// and of entries at the top of the range, whose windows would read past the doubled texture's end (the
// sanitizer build would see such a read).
TEST_F(Scene3KernelSets, AnyMapGivesTheSameTunnelInBothBuilds) {
  const std::vector<std::uint16_t> show_map(gfx::tunnel_map, gfx::tunnel_map + gfx::kFrameBytes);
  std::uint32_t random = 12'345;
  for (int i = 0; i < gfx::kFrameBytes; ++i) {
    random = random * 1'103'515'245u + 12'345u;
    const int chunk = i / 16, k = i % 16;
    switch (chunk % 5) {
      case 0: gfx::tunnel_map[i] = static_cast<std::uint16_t>(65'535 - k * (chunk % 3)); break;
      case 1: gfx::tunnel_map[i] = static_cast<std::uint16_t>(random >> 16); break;
      case 2: gfx::tunnel_map[i] = static_cast<std::uint16_t>(chunk * 13); break;
      case 3: gfx::tunnel_map[i] = static_cast<std::uint16_t>(65'519 + (random >> 28)); break;
      default: gfx::tunnel_map[i] = static_cast<std::uint16_t>(chunk * 7 + k * 3); break;
    }
  }
  ++gfx::lookup_tables_built;
  for (std::uint32_t scroll : {0u, 1u, 40'000u, 65'535u}) {
    scene3_state.tunnel_scroll = static_cast<std::uint16_t>(scroll);
    const auto portable = tunnel(KernelSet::portable);
    const auto avx2 = tunnel(KernelSet::avx2);
    const int at = first_difference(portable, avx2);
    EXPECT_EQ(at, -1) << "scroll " << scroll << ": first differing pixel " << at;
  }
  std::copy(show_map.begin(), show_map.end(), gfx::tunnel_map);
  ++gfx::lookup_tables_built;
}

// The AVX2 tunnel takes a block of 8 pixels by 4 rows in one of several ways, by how its map entries
// spread: whole, as its two halves of 8 by 2 (more than 16 windows), or a half a texel at a time (windows
// past the texture's end). Each way, for a block in each corner of the screen, gives the portable tunnel's
// pixels; so do blocks whose last window is below the eighth, the eighth or above it (the windows are laid
// from the last down, and how a pixel's pick is turned into a shuffle control depends on which), with
// their pixels' windows in mixed order.
TEST_F(Scene3KernelSets, EveryWayOfTakingATunnelBlockGivesTheSamePixels) {
  struct Way {
    const char* what;
    std::uint16_t (*entry)(int k);  // the block's k-th pixel, rows of 8 from its top left
  };
  const Way ways[] = {
      {"whole, one window", [](int k) { return static_cast<std::uint16_t>(1'000 + k % 5); }},
      {"whole, eight windows", [](int k) { return static_cast<std::uint16_t>(k % 8 * 300 + k / 8); }},
      {"whole, nine windows", [](int k) { return static_cast<std::uint16_t>((k * 5) % 9 * 300 + 15); }},
      {"whole, sixteen windows", [](int k) { return static_cast<std::uint16_t>(k % 16 * 300); }},
      {"as two halves", [](int k) { return static_cast<std::uint16_t>(k * 1'000); }},
      {"as two halves of nine windows",
       [](int k) { return static_cast<std::uint16_t>((k < 16 ? 0 : 20'000) + (k * 7) % 9 * 300); }},
      {"top half whole, bottom half a texel at a time",
       [](int k) { return static_cast<std::uint16_t>(k < 16 ? 500 + k : 65'521 + k % 15); }},
      {"a texel at a time", [](int k) { return static_cast<std::uint16_t>(65'530 + k % 6); }},
  };
  struct Corner {
    const char* where;
    int column, row;  // of the block's top-left pixel
  };
  const Corner corners[] = {{"top left", 0, 0}, {"top right", 312, 0}, {"bottom left", 0, 196}, {"bottom right", 312, 196}};
  const std::vector<std::uint16_t> show_map(gfx::tunnel_map, gfx::tunnel_map + gfx::kFrameBytes);
  for (const Way& way : ways)
    for (const Corner& corner : corners) {
      std::copy(show_map.begin(), show_map.end(), gfx::tunnel_map);
      for (int k = 0; k < 32; ++k) gfx::tunnel_map[(corner.row + k / 8) * 320 + corner.column + k % 8] = way.entry(k);
      ++gfx::lookup_tables_built;
      for (std::uint32_t scroll : {0u, 65'535u}) {
        scene3_state.tunnel_scroll = static_cast<std::uint16_t>(scroll);
        const auto portable = tunnel(KernelSet::portable);
        const auto avx2 = tunnel(KernelSet::avx2);
        const int at = first_difference(portable, avx2);
        EXPECT_EQ(at, -1) << way.what << ", " << corner.where << ", scroll " << scroll << ": first differing pixel at row "
                          << at / 320 << ", column " << at % 320;
      }
    }
  std::copy(show_map.begin(), show_map.end(), gfx::tunnel_map);
  ++gfx::lookup_tables_built;
}

// Triangles unlike the square's, each filled in both builds over the same patterned buffer: spans of
// every width from 1 to 40 (the 16-pixel steps, their remainders and spans shorter than one step), spans
// that reach column 319 or start at column 0, the last rows of the buffer (where the AVX2 span's 16-byte
// tail would run past its end), one-row triangles, and texture steps in every direction, both ways round.
TEST_F(Scene3KernelSets, EveryTriangleIsFilledTheSameInBothBuilds) {
  struct Case {
    const char* what;
    scenes::TexVertex corners[3];  // x, u, y, v
  };
  const Case cases[] = {
      {"a wide fan of widths", {{0, 0, 0, 0}, {40, 255, 40, 0}, {0, 0, 40, 255}}},
      {"widths the other way", {{40, 255, 0, 0}, {0, 0, 40, 128}, {40, 255, 40, 255}}},
      {"against the right edge", {{319, 10, 3, 20}, {280, 250, 30, 5}, {319, 200, 60, 240}}},
      {"against the left edge", {{0, 250, 100, 3}, {37, 0, 130, 99}, {0, 5, 170, 250}}},
      {"the buffer's last rows and pixel", {{300, 0, 180, 0}, {319, 255, 199, 255}, {250, 128, 199, 40}}},
      {"a one-row triangle at the bottom", {{290, 7, 198, 9}, {319, 200, 198, 100}, {300, 99, 199, 250}}},
      {"the whole bottom row", {{0, 0, 198, 0}, {319, 255, 198, 255}, {0, 255, 199, 0}}},
      {"texture stepped backwards", {{100, 255, 50, 255}, {180, 0, 90, 0}, {120, 255, 150, 0}}},
      {"a sliver", {{10, 3, 5, 250}, {11, 251, 190, 2}, {12, 128, 100, 128}}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> frames[2];
    for (const KernelSet set : {KernelSet::portable, KernelSet::avx2}) {
      EXPECT_TRUE(scenes::use_kernel_set(set));
      for (int i = 0; i < gfx::kFrameBytes; ++i) gfx::back_buffer[i] = static_cast<std::uint8_t>(i * 7 + 3);
      std::copy(std::begin(c.corners), std::end(c.corners), scenes::tri_vertices);
      scenes::scan_triangle_edges();
      scenes::fill_textured_triangle(images.square[0].data());
      frames[set == KernelSet::avx2].assign(gfx::back_buffer, gfx::back_buffer + gfx::kFrameBytes);
    }
    const int at = first_difference(frames[0], frames[1]);
    EXPECT_EQ(at, -1) << c.what << ": first differing pixel at row " << at / 320 << ", column " << at % 320;
    // The triangle was drawn at all: some pixel differs from the pattern.
    bool drawn = false;
    for (int i = 0; i < gfx::kFrameBytes && !drawn; ++i) drawn = frames[0][i] != static_cast<std::uint8_t>(i * 7 + 3);
    EXPECT_TRUE(drawn) << c.what;
  }
}

TEST(KernelSet, ThePortableSetIsAlwaysThereAndTheChoiceSticks) {
  EXPECT_TRUE(scenes::kernel_set_available(KernelSet::portable));
  const KernelSet before = scenes::kernel_set();
  EXPECT_TRUE(scenes::use_kernel_set(KernelSet::portable));
  EXPECT_EQ(scenes::kernel_set(), KernelSet::portable);
  if (scenes::kernel_set_available(KernelSet::avx2)) {
    EXPECT_TRUE(scenes::use_kernel_set(KernelSet::avx2));
    EXPECT_EQ(scenes::kernel_set(), KernelSet::avx2);
  } else {
    EXPECT_FALSE(scenes::use_kernel_set(KernelSet::avx2));
    EXPECT_EQ(scenes::kernel_set(), KernelSet::portable);
  }
  scenes::use_kernel_set(before);
}

}  // namespace
