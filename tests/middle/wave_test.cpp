// The sine-wave sway: each row is its source row moved sideways by the sine of its table step, drawn
// straight into video memory at the bus rate, until the music reaches mark 22.
#include <gtest/gtest.h>

#include "gfx/display.h"
#include "gfx/tables.h"
#include "scene_support.h"
#include "scenes/palettes.h"
#include "scenes/scene4.h"
#include "scenes/scenes.h"
#include "state/images.h"
#include "state/show.h"
#include "support/show_fixture.h"

namespace {

using namespace middle_test;
using testing_support::ShowRig;

// What screen row r holds when source row r moves s pixels (right for s > 0), black coming in.
std::vector<std::uint8_t> shifted_row(const std::vector<std::uint8_t>& image, int r, int s) {
  std::vector<std::uint8_t> row(320, 0);
  for (int x = 0; x < 320; ++x) {
    const int from = x - s;
    if (from >= 0 && from < 320) row[static_cast<std::size_t>(x)] = image[static_cast<std::size_t>(r * 320 + from)];
  }
  return row;
}

std::vector<std::uint8_t> screen_row(int r) {
  const std::uint8_t* v = pc::machine().vram() + r * 320;
  return {v, v + 320};
}

class Wave : public ::testing::Test {
 protected:
  void SetUp() override {
    gfx::build_lookup_tables();
    rig.install();
  }
  ShowRig rig{std::vector<int>{20}};
  std::vector<std::uint8_t> image = picture(320, 200, 4);
};

TEST(WaveShift, IsTheFloorOfTheTableValueTimes25Over256) {
  struct Case {
    int value, shift;
  };
  const Case cases[] = {{0, 0},     {10, 0},    {11, 1},     {-1, -1},   {-10, -1},  {-11, -2},
                        {245, 23},  {246, 24},  {255, 24},   {-245, -24}, {-246, -25}, {-256, -25}};
  for (const Case& c : cases) EXPECT_EQ(scenes::wave_shift(c.value), c.shift) << "table value " << c.value;
}

TEST_F(Wave, FirstFrameRowsUseTheirTableStepsFromPhaseZero) {
  struct Case {
    int row, index, shift;
  };
  // Row r reads table step 3r mod 256: row 85 reads 255 (value -8), row 86 wraps round to 2.
  const Case cases[] = {{0, 0, 0}, {1, 3, 1}, {85, 255, -1}, {86, 2, 1}, {21, 63, 24}, {64, 192, -25}};
  scenes::draw_wave_frame(image.data());
  for (const Case& c : cases) {
    EXPECT_EQ(scenes::wave_shift(gfx::sin_table[c.index]), c.shift) << "row " << c.row;
    EXPECT_EQ(screen_row(c.row), shifted_row(image, c.row, c.shift)) << "row " << c.row;
  }
}

TEST_F(Wave, EveryRowGetsExactly320PixelsAndNothingSpills) {
  for (int phase : {0, 77, 255}) {
    pc::vram_fill(9);
    scenes::scene4_state.wave_phase = static_cast<std::uint8_t>(phase);
    scenes::draw_wave_frame(image.data());
    for (int r = 0; r < 200; ++r) {
      const int s = scenes::wave_shift(gfx::sin_table[(phase + 3 * r) % 256]);
      ASSERT_EQ(screen_row(r), shifted_row(image, r, s)) << "phase " << phase << " row " << r;
    }
  }
}

TEST_F(Wave, AFrameTakesTheBusTimeOfAWholeScreen) {
  const pc::Nanos before = pc::machine().now();
  scenes::draw_wave_frame(image.data());
  EXPECT_EQ(pc::machine().now() - before, kFrameCopy);
}

TEST_F(Wave, After256FramesThePictureRepeatsExactly) {
  scenes::sway_step(image.data());
  const auto first = vram_now();
  for (int i = 1; i < 256; ++i) {
    scenes::sway_step(image.data());
    if (i == 128) {
      EXPECT_NE(vram_now(), first) << "half a cycle on, the wave stands elsewhere";
    }
  }
  EXPECT_EQ(scenes::scene4_state.wave_phase, 0);
  scenes::sway_step(image.data());
  EXPECT_EQ(vram_now(), first);
}

// Marks 21 and 23 come before 20 and 22: the scene's tests are equalities, so neither may start or end it.
TEST(Scene4, SwaysFromMark20UntilMark22ThenBlanksTheScreen) {
  gfx::build_lookup_tables();
  const int rows = 4;
  ShowRig rig({21, 20, 23, 22}, rows);
  rig.keep_frames = true;
  rig.start();
  const pc::Nanos t0 = pc::machine().now();
  auto image = picture(320, 200, 4);
  show::scene4_image = image.data();
  scenes::run_scene4();
  show::scene4_image = nullptr;

  const pc::Nanos heard20 = t0 + 1 * rows * kRow, heard22 = t0 + 3 * rows * kRow;
  const auto palette = bytes(scenes::scene4_palette, 768);
  pc::Nanos first_sway = -1;
  for (const auto& f : rig.frames)
    if (bytes(f.dac.data(), 768) == palette) {
      first_sway = f.time;
      break;
    }
  EXPECT_GE(first_sway, heard20 - kTick);
  EXPECT_LT(first_sway, heard20 + kTick + kFramePeriod);
  EXPECT_GE(pc::machine().now(), heard22 - kTick);
  EXPECT_LT(pc::machine().now(), heard22 + kTick + 2 * kFrameCopy);
  // One frame per 8 ms of bus time between the two marks.
  const int frames = static_cast<int>((heard22 - heard20) / kFrameCopy);
  EXPECT_NEAR(scenes::scene4_state.wave_phase, frames % 256, 3);
  EXPECT_EQ(vram_now(), std::vector<std::uint8_t>(64'000, 0));
  EXPECT_EQ(dac_now(), palette);
}

TEST(Scene4, EscReturnsAtOnceAndLeavesTheScreenAsItIs) {
  gfx::build_lookup_tables();
  struct Case {
    const char* when;
    std::vector<int> marks;
    bool swaying;
  };
  const Case cases[] = {{"waiting for mark 20", {19}, false}, {"swaying", {20, 22}, true}};
  for (const Case& c : cases) {
    ShowRig rig(c.marks, 16);
    const pc::Nanos esc = 500 * pc::kMilli;
    rig.press_esc_at(esc);
    rig.start();
    std::vector<std::uint8_t> before_palette(768, 21);
    gfx::set_palette(before_palette.data());
    pc::vram_fill(7);
    auto image = picture(320, 200, 4);
    show::scene4_image = image.data();
    scenes::run_scene4();

    EXPECT_TRUE(show::aborted()) << c.when;
    if (!c.swaying) {
      EXPECT_LT(pc::machine().now(), esc + kTick + pc::kMilli) << c.when;
      EXPECT_EQ(vram_now(), std::vector<std::uint8_t>(64'000, 7)) << c.when;
      EXPECT_EQ(dac_now(), before_palette) << c.when;
    } else {
      // ESC is seen in the poll after a frame; one more frame is drawn before the test that returns.
      EXPECT_LT(pc::machine().now(), esc + 2 * kFrameCopy + pc::kMilli) << c.when;
      EXPECT_EQ(dac_now(), bytes(scenes::scene4_palette, 768)) << c.when;
      // The last frame drawn stays whole: it is the frame of the phase before the current one.
      const auto left = vram_now();
      --scenes::scene4_state.wave_phase;
      scenes::draw_wave_frame(image.data());
      EXPECT_EQ(left, vram_now()) << c.when;
      EXPECT_NE(left, std::vector<std::uint8_t>(64'000, 0)) << c.when;
    }
    show::scene4_image = nullptr;
  }
}

}  // namespace
