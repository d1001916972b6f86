// Scene 3's drawing: the square's corners at given angles, the square's two halves over every angle, and
// the tunnel against a plain reduced lookup.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "gfx/display.h"
#include "gfx/tables.h"
#include "scenes/scene3.h"
#include "scenes/scenes.h"
#include "scenes/triangle_filler.h"
#include "tunnel_textures.h"

namespace {

using scenes::scene3_state;

class Scene3Drawing : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gfx::build_lookup_tables(); }
  void SetUp() override { scenes::reset_scene3_state(); }
};

struct Corners {
  int angle;
  int points[6][2];  // screen_points 0 to 5
};

// Worked by hand from the table entries, e.g. angle 160 (c = -182, s = -181) for (60, 60):
// x = (-10920 - 10860) >> 8 = -86 -> 74 and y = (-10860 + 10920) >> 8 = 0 -> 100.
const Corners kCorners[] = {
    {0, {{100, 160}, {220, 40}, {100, 40}, {100, 160}, {220, 160}, {220, 40}}},  // mirrored in y
    {1, {{98, 158}, {221, 41}, {101, 38}, {98, 158}, {218, 161}, {221, 41}}},
    {32, {{75, 100}, {244, 99}, {159, 15}, {75, 100}, {160, 184}, {244, 99}}},
    {64, {{100, 40}, {219, 159}, {219, 40}, {100, 40}, {100, 159}, {219, 159}}},  // sin 64 is 255
    {128, {{220, 40}, {100, 160}, {220, 160}, {220, 40}, {100, 40}, {100, 160}}},
    {160, {{245, 99}, {74, 100}, {160, 185}, {245, 99}, {159, 14}, {74, 100}}},  // the widest reach
    {192, {{220, 159}, {99, 40}, {100, 160}, {220, 159}, {219, 39}, {99, 40}}},  // cos 192 is -1
};

TEST_F(Scene3Drawing, RotateSquareTurnsTheCornersAboutTheCentre) {
  for (const Corners& c : kCorners) {
    scene3_state.square_angle = static_cast<std::uint8_t>(c.angle);
    scenes::rotate_square();
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(scene3_state.screen_points[i].x, c.points[i][0]) << "angle " << c.angle << ", point " << i;
      EXPECT_EQ(scene3_state.screen_points[i].y, c.points[i][1]) << "angle " << c.angle << ", point " << i;
    }
  }
}

// For every angle the two halves cover the square with no gap: each row from the top corner's down to
// (not including) the bottom corner's is one unbroken run, and nothing is drawn outside x 74 to 245,
// y 14 to 185. A pixel drawn by both halves must be one that a span with coinciding ends drew (the top
// corner of both halves, when it is an end of the shared diagonal).
TEST_F(Scene3Drawing, SquareHalvesCoverEachPixelOnceAtEveryAngle) {
  const std::vector<std::uint8_t> ones(65'536, 1);
  for (int angle = 0; angle < 256; ++angle) {
    SCOPED_TRACE(::testing::Message() << "angle " << angle);
    scene3_state.square_angle = static_cast<std::uint8_t>(angle);
    scenes::rotate_square();
    std::vector<int> drawn(gfx::kFrameBytes, 0);
    std::vector<bool> coinciding(gfx::kFrameBytes, false);
    for (int first : {0, 3}) {
      std::memset(gfx::back_buffer, 0, sizeof gfx::back_buffer);
      scenes::draw_square_triangle(first, ones.data());
      for (int i = 0; i < gfx::kFrameBytes; ++i) drawn[i] += gfx::back_buffer[i];
      for (int r = static_cast<std::int16_t>(scenes::tri_vertices[0].y);
           r < static_cast<std::int16_t>(scenes::tri_vertices[2].y); ++r)
        if (scenes::short_side_edges[r].x == scenes::long_side_edges[r].x)
          coinciding[r * 320 + scenes::short_side_edges[r].x] = true;
    }

    int top = 200, bottom = 0;
    for (const auto& p : scene3_state.screen_points) {
      top = std::min<int>(top, p.y);
      bottom = std::max<int>(bottom, p.y);
    }
    for (int y = 0; y < 200; ++y) {
      int first = -1, last = -1;
      for (int x = 0; x < 320; ++x) {
        const int i = y * 320 + x;
        if (drawn[i] == 0) continue;
        ASSERT_TRUE(drawn[i] == 1 || coinciding[i]) << "drawn twice at " << x << ", " << y;
        ASSERT_TRUE(x >= 74 && x <= 245 && y >= 14 && y <= 185) << "outside the bounds at " << x << ", " << y;
        if (first < 0) first = x;
        ASSERT_TRUE(last < 0 || last == x - 1) << "gap in row " << y << " before column " << x;
        last = x;
      }
      ASSERT_EQ(first >= 0, y >= top && y < bottom) << "row " << y;
    }
  }
}

TEST_F(Scene3Drawing, DrawTunnelIsTheReducedLookupIntoOneCopy) {
  tunnel_testing::SceneImages images;
  for (int scroll : {0, 508, 65'028, 65'535, 40'000}) {
    scene3_state.tunnel_scroll = static_cast<std::uint16_t>(scroll);
    std::memset(gfx::back_buffer, 0, sizeof gfx::back_buffer);
    scenes::draw_tunnel();
    for (int i = 0; i < gfx::kFrameBytes; ++i)
      ASSERT_EQ(gfx::back_buffer[i], tunnel_testing::tunnel_texel((gfx::tunnel_map[i] + scroll) % 65'536))
          << "scroll " << scroll << ", pixel " << i;
  }
}

}  // namespace
