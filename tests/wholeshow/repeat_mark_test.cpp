// The machine's marks on each latched frame (its video memory, its DAC and mode, the same as the frame's
// before it) against a full comparison of the two frames, on every frame of the whole show.
#include <gtest/gtest.h>

#include <memory>

#include "host/headless.h"

namespace {

TEST(RepeatMark, SaysOnEveryFrameOfTheShowWhatAFullComparisonSays) {
  auto last = std::make_unique<pc::DisplayedFrame>();
  bool have_last = false;
  std::int64_t frames = 0, vram_repeats = 0, colours_repeat = 0, wrong = 0;
  host::HeadlessOptions run;
  run.folder = TONVEX_SHOW_DATA;
  run.on_frame = [&](const pc::DisplayedFrame& frame) {
    const bool same_vram = have_last && frame.vram == last->vram;
    const bool same_colours = have_last && frame.dac == last->dac && frame.mode == last->mode;
    if (frame.vram_repeats != same_vram || frame.colours_repeat != same_colours) {
      if (++wrong <= 5)
        ADD_FAILURE() << "frame " << frame.number << ": marks vram " << frame.vram_repeats << " colours "
                      << frame.colours_repeat << ", the frames compare vram " << same_vram << " colours "
                      << same_colours;
    }
    EXPECT_EQ(frame.repeats(), same_vram && same_colours) << "frame " << frame.number;
    vram_repeats += same_vram;
    colours_repeat += same_colours;
    ++frames;
    *last = frame;
    have_last = true;
  };
  const host::HeadlessResult result = host::run_headless(run);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(wrong, 0) << "of " << frames << " frames";
  // The show has frames of each kind, so that both answers of each mark were checked.
  EXPECT_GT(vram_repeats, 0);
  EXPECT_LT(vram_repeats, frames);
  EXPECT_GT(colours_repeat, 0);
  EXPECT_LT(colours_repeat, frames);
}

}  // namespace
