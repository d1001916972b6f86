// ESC in the fade scenes: at each kind of test point the scene returns at once and leaves the screen as it
// was; scene 1's first wait does not look at ESC.
#include <gtest/gtest.h>

#include <algorithm>

#include "scene_rig.h"
#include "scenes/palettes.h"

namespace fades_test {
namespace {

// A music wait sees ESC within one player tick (20 ms at 125 BPM); a fade finishes the step it is in,
// at most one frame and one DAC load away.
constexpr pc::Nanos kWaitLatency = 22 * pc::kMilli;
constexpr pc::Nanos kFadeLatency = kFramePeriod + 2 * pc::kMilli;

enum class Left {
  as_entered,  // nothing touched since the scene was entered
  steady,      // a fade's target, shown while waiting for a mark
  mid_fade,    // somewhere along a fade, its remaining steps not run
};

struct AbortCase {
  const char* name;
  const Scene& scene;
  double esc_at;  // seconds; below 0: abort_requested already set on entry
  Left left;
  Palette dac;   // steady: the palette; mid_fade: where the fade started
  Palette goal;  // mid_fade: where the fade was going
  int step;
  bool up;
  int picture;
};

TEST(SceneAbort, EscAtEachKindOfTestPointReturnsAtOnceLeavingTheScreenAsItWas) {
  using namespace scenes;
  const Palette none{}, white = uniform(63), black = uniform(0);
  const Palette p11 = palette_of(scene1_palette_1), p12 = palette_of(scene1_palette_2);
  const Palette p21 = palette_of(scene2_palette_1), p22 = palette_of(scene2_palette_2);
  const Palette p71 = palette_of(scene7_palette_1);
  // Marks 1.92 s apart: scene 1 at 0, 1.92, 3.84; scene 2 at 0 to 5.76; scene 7 at 0 and 1.92.
  const AbortCase cases[] = {
      {"scene 1, waiting for 2", kScene1, 1.5, Left::steady, p11, none, 0, false, 0},
      {"scene 1, waiting for 3", kScene1, 3.0, Left::steady, p12, none, 0, false, 1},
      {"scene 1, fading in", kScene1, 0.5, Left::mid_fade, black, p11, 1, true, 0},
      {"scene 1, out of white", kScene1, 2.0, Left::mid_fade, white, p12, 4, false, 1},
      {"scene 1, fading out", kScene1, 4.2, Left::mid_fade, p12, black, 1, false, 1},
      {"scene 2, on entry", kScene2, -1, Left::as_entered, none, none, 0, false, 0},
      {"scene 2, waiting for 5", kScene2, 1.5, Left::steady, p21, none, 0, false, 0},
      {"scene 2, ESC 5 ms before mark 5", kScene2, 1.915, Left::steady, p21, none, 0, false, 0},
      {"scene 2, fading out", kScene2, 2.5, Left::mid_fade, p21, black, 1, false, 0},
      {"scene 2, fading in by 2", kScene2, 4.0, Left::mid_fade, black, p22, 2, true, 1},
      {"scene 7, on entry", kScene7, -1, Left::as_entered, none, none, 0, false, 0},
      {"scene 7, waiting for 55", kScene7, 1.5, Left::steady, p71, none, 0, false, 0},
      {"scene 7, out of white", kScene7, 0.1, Left::mid_fade, white, p71, 4, false, 0},
  };
  for (const AbortCase& c : cases) {
    SCOPED_TRACE(c.name);
    SceneRun run(c.scene, c.scene.marks);
    if (c.esc_at >= 0) run.rig.press_esc_at(seconds(c.esc_at));
    run.run(c.esc_at < 0);

    if (c.esc_at < 0)
      EXPECT_LT(run.returned - run.entered, 2 * pc::kMilli);  // no poll; at most the mode set
    else
      EXPECT_LT(run.returned - seconds(c.esc_at), c.left == Left::steady ? kWaitLatency : kFadeLatency);

    // Scene 7 always ends in text mode, which clears the screen; what it left shows in the last frame
    // displayed before that. The other scenes leave the machine as it is.
    const bool text_at_end = &c.scene == &kScene7;
    EXPECT_EQ(run.rig.machine.mode(), text_at_end ? pc::kModeText : pc::kMode13h);
    if (text_at_end && c.left == Left::as_entered) {
      const auto shown_in_graphics = [&](const pc::DisplayedFrame& f) {
        return f.mode == pc::kMode13h && f.time > run.entered;
      };
      EXPECT_TRUE(std::none_of(run.rig.frames.begin(), run.rig.frames.end(), shown_in_graphics))
          << "a frame was shown before text mode";
      continue;
    }
    pc::DisplayedFrame left;
    if (text_at_end) {
      left = run.last_graphics_frame();
    } else {
      left.dac = dac_of(run.rig.machine);
      std::copy(run.rig.machine.vram(), run.rig.machine.vram() + pc::kFrameBytes, left.vram.begin());
    }
    switch (c.left) {
      case Left::as_entered:
        EXPECT_TRUE(dac_of(left) == run.entry_dac);
        EXPECT_TRUE(shows(left, run.entry_vram));
        break;
      case Left::steady:
        EXPECT_TRUE(dac_of(left) == c.dac);
        EXPECT_TRUE(shows(left, run.picture(c.picture)));
        break;
      case Left::mid_fade: {
        const std::optional<int> k = steps_shown(dac_of(left), c.dac, c.goal, c.step, c.up);
        ASSERT_TRUE(k.has_value()) << "the DAC is not on the fade's way";
        EXPECT_FALSE(dac_of(left) == c.goal) << "the fade ran to its end";
        EXPECT_TRUE(shows(left, run.picture(c.picture)));
        break;
      }
    }
  }
}

struct EarlyEsc {
  const char* name;
  double esc_at;  // below 0: set on entry
};

// Mark 1 comes at 0.96 s, after a mark no scene waits for.
TEST(SceneAbort, Scene1WaitsForMark1ThroughAnEarlyEscThenRunsOneFadeStep) {
  const EarlyEsc cases[] = {{"ESC before mark 1", 0.3}, {"abort_requested set on entry", -1}};
  for (const EarlyEsc& c : cases) {
    SCOPED_TRACE(c.name);
    SceneRun run(kScene1, {9, 1, 2, 3}, 8);
    if (c.esc_at >= 0) run.rig.press_esc_at(seconds(c.esc_at));
    run.run(c.esc_at < 0);
    EXPECT_GE(run.returned, seconds(0.96));
    // Black-out, the copy, one retrace wait and one step after the mark is seen.
    EXPECT_LT(run.returned, seconds(0.96) + kWaitLatency + 10 * pc::kMilli + kFadeLatency);
    EXPECT_EQ(steps_shown(dac_of(run.rig.machine), uniform(0), palette_of(scenes::scene1_palette_1), 1, true), 1);
    EXPECT_TRUE(std::equal(run.picture(0).begin(), run.picture(0).end(), run.rig.machine.vram()));
  }
}

}  // namespace
}  // namespace fades_test
