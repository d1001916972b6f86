// The fade scenes follow the music by equality: a mark that passed while nobody polled, or a position
// above the awaited one, holds the screen still until the awaited mark comes again.
#include <gtest/gtest.h>

#include "scene_rig.h"

namespace fades_test {
namespace {

struct MissedCase {
  const char* name;
  const Scene& scene;
  std::vector<int> marks;  // 0.24 s apart
  double still_from;       // the screen holds still from here...
  double back_at;          // ...until the awaited mark comes again here
};

TEST(SceneMarks, AMissedMarkHoldsTheScreenUntilThePositionEqualsItAgain) {
  const MissedCase cases[] = {
      // 2 and 3 both pass during the fade-in; 2 comes again at 2.88 s.
      {"scene 1, mark 2 missed during the fade-in", kScene1, {1, 2, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2, 2, 2, 3},
       1.0, 2.88},
      // The music is already at 5 when the scene starts waiting for 4, which comes at 0.96 s.
      {"scene 2, position above the awaited 4", kScene2, {5, 5, 5, 5, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 6, 6, 6, 7},
       0.02, 0.96},
  };
  for (const MissedCase& c : cases) {
    SCOPED_TRACE(c.name);
    SceneRun run(c.scene, c.marks, 2);
    run.run();
    const pc::DisplayedFrame& still = run.frame_at(seconds(c.still_from));
    for (const pc::DisplayedFrame& f : run.rig.frames) {
      if (f.time < seconds(c.still_from) || f.time > seconds(c.back_at)) continue;
      ASSERT_TRUE(f.dac == still.dac && f.vram == still.vram) << "the screen moved at " << f.time << " ns";
    }
    const pc::DisplayedFrame& moved = run.frame_at(seconds(c.back_at + 0.1));
    EXPECT_FALSE(moved.dac == still.dac && moved.vram == still.vram) << "nothing happened at the mark";
    // And the scene goes on to its normal end.
    EXPECT_LT(run.returned, seconds(static_cast<double>(c.marks.size()) * 0.24 + 1.0));
    EXPECT_TRUE(dac_of(run.rig.machine) == uniform(0));
    EXPECT_TRUE(std::equal(run.picture(1).begin(), run.picture(1).end(), run.rig.machine.vram()));
  }
}

}  // namespace
}  // namespace fades_test
