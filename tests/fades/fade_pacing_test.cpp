// A fade takes one step per displayed frame on the emulated clock: the DAC load outlasts the retrace, so
// the next plain wait cannot return in the same one.
#include <gtest/gtest.h>

#include "scene_rig.h"
#include "scenes/fading.h"

namespace fades_test {
namespace {

TEST(FadePacing, A64StepFadeLasts64DisplayedFrames) {
  testing_support::ShowRig rig({1});
  rig.keep_frames = true;
  rig.install();
  gfx::PalettePair pair;
  std::fill(std::begin(pair.target_palette), std::end(pair.target_palette), std::uint8_t{63});
  rig.machine.advance_to(pc::vga_timing::frame_start(10) + 5 * pc::kMilli);  // mid-frame
  const pc::Nanos start = rig.machine.now();
  ASSERT_TRUE(scenes::fade_up(pair, 64, 1));
  const pc::Nanos elapsed = rig.machine.now() - start;
  // 64 waits: the last returns at the 64th retrace after the start, about 0.913 s at 70.086 Hz.
  EXPECT_GT(elapsed, 63 * kFramePeriod);
  EXPECT_LT(elapsed, 64 * kFramePeriod + pc::kMilli);
  // Every frame displayed meanwhile shows exactly one step more than the one before.
  int shown = 0;
  for (const pc::DisplayedFrame& f : rig.frames) {
    if (f.time <= start) continue;
    ASSERT_TRUE(dac_of(f) == uniform(static_cast<std::uint8_t>(shown))) << "frame " << f.number;
    ++shown;
  }
  EXPECT_EQ(shown, 64);  // steps 0 to 63 shown; the 64th step's frame comes after the fade
}

}  // namespace
}  // namespace fades_test
