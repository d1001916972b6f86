// Scene 3 on the emulated machine: what each animation frame moves and shows, the texture loop in both
// phases, and the scene's course from entry through the closing fade, with ESC at its checks.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gfx/display.h"
#include "gfx/tables.h"
#include "scenes/palettes.h"
#include "scenes/scene3.h"
#include "scenes/scenes.h"
#include "state/show.h"
#include "support/show_fixture.h"
#include "tunnel_textures.h"

namespace {

using scenes::Scene3Phase;
using scenes::scene3_state;
using testing_support::ShowRig;

// A pixel that the square covers at every angle (ten columns left of the centre).
constexpr int kInsideSquare = 100 * 320 + 150;

const std::uint8_t* vram() { return pc::machine().vram(); }
const std::uint8_t* dac() { return pc::machine().dac(); }

// The square texture (1 to 3) on screen, as a digit.
char square_on_screen() {
  for (int n = 1; n <= 3; ++n)
    if (vram()[kInsideSquare] == tunnel_testing::kSquareValue[n]) return static_cast<char>('0' + n);
  return '?';
}

class Scene3Frames : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gfx::build_lookup_tables(); }
  void SetUp() override { rig.install(); }

  ShowRig rig{std::vector<int>{9}};
  tunnel_testing::SceneImages images;
};

TEST_F(Scene3Frames, FirstFrameMovesBeforeDrawingAndShowsTextureOne) {
  ASSERT_TRUE(scenes::animation_frame(Scene3Phase::main));
  EXPECT_EQ(scene3_state.tunnel_scroll, 65'028);
  EXPECT_EQ(scene3_state.square_angle, 2);
  EXPECT_EQ(square_on_screen(), '1');
  // The tunnel on screen was drawn with the new scroll (the top-left corner lies outside the square).
  EXPECT_EQ(vram()[0], tunnel_testing::tunnel_texel((gfx::tunnel_map[0] + 65'028) % 65'536));
}

TEST_F(Scene3Frames, MainPhaseLoopsOverTheFirstTwelveEntries) {
  std::string shown;
  for (int frame = 1; frame <= 16; ++frame) {
    ASSERT_TRUE(scenes::animation_frame(Scene3Phase::main));
    shown += square_on_screen();
  }
  // Frame 13 is the first to show texture 1 again; texture 2 does not come back between 3 and 1.
  EXPECT_EQ(shown, "1111222233331111");
}

TEST_F(Scene3Frames, ClosingFadeGoesOnThroughAllSixteenEntries) {
  scene3_state.texture_frame = 11;
  std::string shown;
  for (int frame = 1; frame <= 10; ++frame) {
    ASSERT_TRUE(scenes::animation_frame(Scene3Phase::closing_fade));
    shown += square_on_screen();
  }
  EXPECT_EQ(shown, "3222211112");
}

TEST_F(Scene3Frames, TransparentSquareLeavesTheTunnelAsItIs) {
  std::fill(images.square[0].begin(), images.square[0].end(), 0);
  ASSERT_TRUE(scenes::animation_frame(Scene3Phase::main));
  for (int i = 0; i < gfx::kFrameBytes; ++i)
    ASSERT_EQ(vram()[i], tunnel_testing::tunnel_texel((gfx::tunnel_map[i] + 65'028) % 65'536)) << "pixel " << i;
}

bool all_equal(const std::uint8_t* bytes, std::size_t n, std::uint8_t value) {
  for (std::size_t i = 0; i < n; ++i)
    if (bytes[i] != value) return false;
  return true;
}

// Marks 9 and 18 four rows (0.48 s, 33 frames) apart.
class Scene3Run : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gfx::build_lookup_tables(); }

  ShowRig rig{std::vector<int>{9, 18}, 4};
  tunnel_testing::SceneImages images;
};

TEST_F(Scene3Run, EscOnEntryClearsAndLoadsThePaletteButDrawsNothing) {
  rig.start();
  pc::vram_fill(7);
  std::memset(gfx::back_buffer, 5, sizeof gfx::back_buffer);
  show::abort_requested = 1;

  scenes::run_scene3();

  EXPECT_TRUE(all_equal(vram(), gfx::kFrameBytes, 0));
  EXPECT_EQ(std::memcmp(dac(), scenes::scene3_palette, gfx::kPaletteBytes), 0);
  EXPECT_TRUE(all_equal(gfx::back_buffer, gfx::kFrameBytes, 5)) << "a frame was drawn";
}

TEST_F(Scene3Run, ClosingFadeStepsOncePerFrameWhileAnimatingThenEndsBlackAndCleared) {
  rig.keep_frames = true;
  rig.start();

  scenes::run_scene3();

  EXPECT_TRUE(all_equal(dac(), gfx::kPaletteBytes, 0));
  EXPECT_TRUE(all_equal(vram(), gfx::kFrameBytes, 0));
  // The fade is seen one step a frame: entries 154 to 254 are 63 in the palette, so a latched DAC holding
  // 63 - k there shows k steps. Each step comes with a new picture.
  std::vector<const pc::DisplayedFrame*> fading;
  for (const auto& f : rig.frames)
    if (f.dac[154 * 3] < 63 && f.dac[154 * 3] > 0) fading.push_back(&f);
  ASSERT_EQ(fading.size(), 62u);  // steps 1 to 62; 63 and 64 are black
  for (std::size_t k = 0; k < fading.size(); ++k) {
    EXPECT_EQ(fading[k]->dac[154 * 3], 62 - k);
    if (k > 0) {
      EXPECT_NE(fading[k]->vram, fading[k - 1]->vram) << "the animation stopped during the fade";
    }
  }
}

struct EscCase {
  const char* name;
  pc::Nanos at;
  bool faded;  // whether the DAC has left the scene's palette
};

class Scene3Esc : public Scene3Run, public ::testing::WithParamInterface<EscCase> {};

// ESC ends the scene at the end of a frame: the last frame stays on screen and the closing clear is
// skipped.
TEST_P(Scene3Esc, LeavesTheLastFrameOnScreen) {
  rig.press_esc_at(GetParam().at);
  rig.start();

  scenes::run_scene3();

  EXPECT_EQ(std::memcmp(vram(), gfx::back_buffer, gfx::kFrameBytes), 0);
  EXPECT_FALSE(all_equal(vram(), gfx::kFrameBytes, 0));
  const bool palette = std::memcmp(dac(), scenes::scene3_palette, gfx::kPaletteBytes) == 0;
  EXPECT_EQ(palette, !GetParam().faded);
  EXPECT_FALSE(all_equal(dac(), gfx::kPaletteBytes, 0));
}

INSTANTIATE_TEST_SUITE_P(Scene3, Scene3Esc,
                         ::testing::Values(EscCase{"main_phase", 200 * pc::kMilli, false},
                                           EscCase{"closing_fade", 800 * pc::kMilli, true}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
