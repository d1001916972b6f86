// The three fade scenes from start to end on the fixture module: what the screen holds between the marks,
// how each scene leaves the display, and that a picture only ever changes while the screen is blank.
#include <gtest/gtest.h>

#include "scene_rig.h"
#include "scenes/palettes.h"

namespace fades_test {
namespace {

struct Checkpoint {
  double at;  // seconds of emulated time; marks come 1.92 s apart
  Palette dac;
  int picture;
};

struct PathCase {
  const Scene& scene;
  std::vector<int> marks;
  std::vector<Checkpoint> checkpoints;
  int last_picture;  // on screen, all black, at the end
  std::uint8_t end_mode;
};

TEST(ScenePath, EachFadeEndsOnItsPaletteAndTheSceneEndsBlack) {
  using namespace scenes;
  const Palette black = uniform(0);
  const PathCase cases[] = {
      {kScene1,
       {1, 2, 3},
       {{1.9, palette_of(scene1_palette_1), 0}, {3.8, palette_of(scene1_palette_2), 1}},
       1,
       pc::kMode13h},
      {kScene2,
       {4, 5, 6, 7},
       {{1.9, palette_of(scene2_palette_1), 0}, {3.8, black, 0}, {5.7, palette_of(scene2_palette_2), 1}},
       1,
       pc::kMode13h},
      // 60 stands for the marks between the second and third pictures, which show nothing.
      {kScene7,
       {54, 55, 56, 57, 60, 64, 65},
       {{1.9, palette_of(scene7_palette_1), 0},
        {3.8, black, 0},
        {5.7, palette_of(scene7_palette_2), 1},
        {7.6, black, 1},
        {9.5, black, 1},
        {11.4, palette_of(scene7_palette_3), 2}},
       2,
       pc::kModeText},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.scene.name);
    SceneRun run(c.scene, c.marks);
    run.run();
    for (const Checkpoint& p : c.checkpoints) {
      SCOPED_TRACE(testing::Message() << "at " << p.at << " s");
      const pc::DisplayedFrame& f = run.frame_at(seconds(p.at));
      EXPECT_EQ(f.mode, pc::kMode13h);
      EXPECT_TRUE(dac_of(f) == p.dac);
      EXPECT_TRUE(shows(f, run.picture(p.picture)));
      keep_still(std::string(c.scene.name) + "_at_" + std::to_string(static_cast<int>(p.at * 10)), f);
    }
    EXPECT_LT(run.returned, seconds(static_cast<double>(c.marks.size()) * 1.92 + 1.0)) << "ended by the limit";
    EXPECT_EQ(run.rig.machine.mode(), c.end_mode);
    // Scene 7's last state is gone with the mode set; the last frame shown in graphics mode keeps it.
    const pc::DisplayedFrame& last = run.last_graphics_frame();
    EXPECT_TRUE(dac_of(last) == black);
    EXPECT_TRUE(shows(last, run.picture(c.last_picture)));
    if (c.end_mode == pc::kMode13h) {
      EXPECT_TRUE(dac_of(run.rig.machine) == black);
      EXPECT_TRUE(std::equal(run.picture(c.last_picture).begin(), run.picture(c.last_picture).end(),
                             run.rig.machine.vram()));
    }
    // Each picture goes to video memory while every DAC entry is black or white, so no picture is ever
    // seen in another one's colours.
    Picture previous = run.entry_vram;
    for (const pc::DisplayedFrame& f : run.rig.frames) {
      if (f.mode != pc::kMode13h || f.time < run.entered) continue;
      if (!shows(f, previous)) {
        EXPECT_TRUE(dac_of(f) == black || dac_of(f) == uniform(63)) << "picture changed in frame " << f.number;
      }
      previous.assign(f.vram.begin(), f.vram.end());
    }
  }
}

}  // namespace
}  // namespace fades_test
