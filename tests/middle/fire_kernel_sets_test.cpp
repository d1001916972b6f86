// The two builds of the fire give the same field and the same frame after every pass of a run, from the
// cold field up to more passes than the scene ever runs.
#include <gtest/gtest.h>

#include <cstring>

#include "gfx/display.h"
#include "scenes/kernels.h"
#include "scenes/scene6.h"
#include "scenes/scenes.h"

namespace {

using scenes::KernelSet;

constexpr int kPassesInARun = 3'300;  // the show runs the fire about 3,100 times

TEST(FireKernelSets, EveryPassGivesTheSameFieldAndFrameInBothBuilds) {
  if (!scenes::kernel_set_available(KernelSet::avx2)) GTEST_SKIP() << "this processor has no AVX2";
  scenes::reset_scene6_state();
  static std::uint8_t portable_frame[gfx::kFrameBytes];
  for (int pass = 1; pass <= kPassesInARun; ++pass) {
    const scenes::Scene6State before = scenes::scene6_state;
    // A stale frame under both, as the scene's loop clears it: the fire must cover its rows itself.
    std::memset(gfx::back_buffer, pass & 0xFF, sizeof gfx::back_buffer);
    ASSERT_TRUE(scenes::use_kernel_set(KernelSet::portable));
    scenes::fire_step();
    const scenes::Scene6State portable = scenes::scene6_state;
    std::memcpy(portable_frame, gfx::back_buffer, sizeof portable_frame);

    scenes::scene6_state = before;
    std::memset(gfx::back_buffer, pass & 0xFF, sizeof gfx::back_buffer);
    ASSERT_TRUE(scenes::use_kernel_set(KernelSet::avx2));
    scenes::fire_step();
    ASSERT_EQ(std::memcmp(portable.fire_field, scenes::scene6_state.fire_field, sizeof portable.fire_field), 0)
        << "field after pass " << pass;
    ASSERT_EQ(std::memcmp(portable_frame, gfx::back_buffer, sizeof portable_frame), 0) << "frame after pass " << pass;
  }
  // The run reached the fire's steady heat: the test compared burning fields, not a cold one.
  int hot = 0;
  for (int c = 0; c < scenes::kFireColumns; ++c) hot += scenes::scene6_state.fire_field[60 * scenes::kFireColumns + c] > 0;
  EXPECT_GT(hot, 0);
}

}  // namespace
