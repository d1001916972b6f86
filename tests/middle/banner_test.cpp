// Scene 6 as the music runs it: the picture and its fade, the fire loop, the header at 35, the banner
// slots with their square images and first-time flashes, and ESC at each point where the scene looks.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "gfx/display.h"
#include "scene_support.h"
#include "scenes/palettes.h"
#include "scenes/scene6.h"
#include "scenes/scenes.h"
#include "state/images.h"
#include "state/show.h"
#include "support/show_fixture.h"

namespace {

using namespace middle_test;
using testing_support::ShowRig;

// The scene's pictures, each different; the square images are see-through in a 10-pixel checkerboard.
struct Scene6Pictures {
  std::array<std::vector<std::uint8_t>, 6> squares, banners;
  std::vector<std::uint8_t> picture_frame = picture(320, 200, 20), header = picture(320, 60, 21);
  Scene6Pictures() {
    for (int i = 0; i < 6; ++i) {
      auto& sq = squares[static_cast<std::size_t>(i)];
      sq = picture(100, 100, 2 * i);
      for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
          if ((x / 10 + y / 10) % 2 == 0) sq[static_cast<std::size_t>(y * 100 + x)] = 0;
      banners[static_cast<std::size_t>(i)] = picture(320, 50, 2 * i + 1);
      show::sprite_images[i] = sq.data();
      show::banner_images[i] = banners[static_cast<std::size_t>(i)].data();
    }
    show::scene6_picture = picture_frame.data();
    show::header_image = header.data();
  }
  ~Scene6Pictures() {
    for (int i = 0; i < 6; ++i) show::sprite_images[i] = show::banner_images[i] = nullptr;
    show::scene6_picture = show::header_image = nullptr;
  }
};

bool all_white(const std::uint8_t* dac) {
  return std::all_of(dac, dac + 768, [](int v) { return v == 63; });
}

// The fire phase's screen, from the fire alone (rows 60 to 191 of `fire`) and the position's overlay.
std::vector<std::uint8_t> composed(const std::vector<std::uint8_t>& fire, int position, const Scene6Pictures& p) {
  std::vector<std::uint8_t> f(64'000, 0);
  std::copy(fire.begin() + 60 * 320, fire.begin() + 192 * 320, f.begin() + 60 * 320);
  const int slots[6] = {36, 38, 40, 48, 50, 52};
  if (position == 35) std::copy(p.header.begin(), p.header.end(), f.begin());
  for (int slot = 0; slot < 6; ++slot) {
    if (slots[slot] != position) continue;
    const auto& banner = p.banners[static_cast<std::size_t>(slot)];
    std::copy(banner.begin(), banner.end(), f.begin());
    std::fill(f.begin() + 50 * 320, f.begin() + 60 * 320, 0);
    const auto& sq = p.squares[static_cast<std::size_t>(slot)];
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x)
        if (const std::uint8_t v = sq[static_cast<std::size_t>(y * 100 + x)]; v != 0)
          f[static_cast<std::size_t>((50 + y) * 320 + 110 + x)] = v;
  }
  return f;
}

TEST(Scene6Overlay, LaysOutTheScreenByTheMusicPosition) {
  for (int position : {35, 36, 40, 52, 37, 41, 49}) {
    ShowRig rig(std::vector<int>{position});
    rig.start();
    Scene6Pictures pictures;
    // A stand-in fire with no cold pixels, so the square's see-through pixels show on the screen.
    gfx::clear_back_buffer();
    const auto fire_stand_in = picture(320, 132, 9);
    std::copy(fire_stand_in.begin(), fire_stand_in.end(), gfx::back_buffer + 60 * 320);
    const std::vector<std::uint8_t> fire(gfx::back_buffer, gfx::back_buffer + 64'000);
    const auto dac_before = dac_now();
    scenes::overlay_step();
    ASSERT_EQ(bytes(gfx::back_buffer, 64'000), composed(fire, position, pictures)) << "position " << position;
    const bool slot = position == 36 || position == 40 || position == 52;
    if (!slot) {
      EXPECT_EQ(dac_now(), dac_before) << "no flash at position " << position;
    } else {
      // The flash has run its 8 frames and left the fire's colours.
      EXPECT_EQ(dac_now(), bytes(scenes::fire_palette, 768)) << "position " << position;
    }
  }
}

// The music comes back to slot 0's position: the banner shows again, without a second flash. The flash
// holds the fire still for its 8 frames and ends on the fire's colours.
TEST(Scene6, ASlotShownTwiceFlashesOnceAndTheFlashHoldsTheFireStill) {
  const int rows = 9;
  ShowRig rig({33, 34, 35, 36, 37, 36, 53}, rows);
  rig.keep_frames = true;
  rig.start();
  const pc::Nanos t0 = pc::machine().now();
  Scene6Pictures pictures;
  scenes::run_scene6();
  EXPECT_FALSE(show::aborted());
  EXPECT_GE(pc::machine().now(), t0 + 6 * rows * kRow - kTick);

  std::vector<std::size_t> white;
  for (std::size_t i = 0; i < rig.frames.size(); ++i)
    if (all_white(rig.frames[i].dac.data())) white.push_back(i);
  ASSERT_EQ(white.size(), 1u);
  const std::size_t w = white[0];
  // The white frame still shows the screen from before; the next 8 show the flash's copies and the 9th
  // the pass's own copy of the same composition, after which the fire moves again.
  ASSERT_LT(w + 10, rig.frames.size());
  for (std::size_t i = w + 2; i <= w + 9; ++i)
    EXPECT_EQ(rig.frames[i].vram, rig.frames[w + 1].vram) << "frame " << i - w << " after the white one";
  EXPECT_NE(rig.frames[w + 10].vram, rig.frames[w + 9].vram) << "the fire burns on after the flash";
  EXPECT_NE(bytes(rig.frames[w + 7].dac.data(), 768), bytes(scenes::fire_palette, 768));
  EXPECT_EQ(bytes(rig.frames[w + 8].dac.data(), 768), bytes(scenes::fire_palette, 768));

  // While the music is back at 36 the banner shows again, in the fire's colours.
  const pc::Nanos again = t0 + 5 * rows * kRow + kTick + kFramePeriod;
  int shown_again = 0;
  for (const auto& f : rig.frames) {
    if (f.time < again || f.time > again + 10 * kFramePeriod) continue;
    EXPECT_TRUE(std::equal(pictures.banners[0].begin(), pictures.banners[0].end(), f.vram.begin()));
    EXPECT_EQ(bytes(f.dac.data(), 768), bytes(scenes::fire_palette, 768));
    ++shown_again;
  }
  EXPECT_GT(shown_again, 0);
  const std::uint32_t flashed[6] = {1, 0, 0, 0, 0, 0};
  EXPECT_TRUE(std::equal(flashed, flashed + 6, scenes::scene6_state.slot_flashed));
}

TEST(Scene6, ThePictureFadesOutOneStepAFrameBeforeTheFireIsLit) {
  ShowRig rig({33, 34, 35, 53}, 9);
  rig.keep_frames = true;
  rig.start();
  Scene6Pictures pictures;
  scenes::run_scene6();

  const auto palette = bytes(scenes::scene6_palette, 768);
  std::vector<const pc::DisplayedFrame*> picture_frames;
  std::size_t after = 0;
  for (std::size_t i = 0; i < rig.frames.size(); ++i)
    if (bytes(rig.frames[i].vram.data(), 64'000) == pictures.picture_frame) {
      picture_frames.push_back(&rig.frames[i]);
      after = i + 1;
    }
  std::size_t shown_whole = 0;
  while (shown_whole < picture_frames.size() && bytes(picture_frames[shown_whole]->dac.data(), 768) == palette)
    ++shown_whole;
  ASSERT_GT(shown_whole, 0u);
  // One step a frame: steps 1 to 63 are seen on the picture; the screen is cleared right after the 64th,
  // before the next frame is latched.
  const auto faded = [&](int k) {
    std::vector<std::uint8_t> step(768);
    for (std::size_t i = 0; i < 768; ++i) step[i] = static_cast<std::uint8_t>(std::max(palette[i] - k, 0));
    return step;
  };
  ASSERT_EQ(picture_frames.size() - shown_whole, 63u);
  for (int k = 1; k <= 63; ++k)
    ASSERT_EQ(bytes(picture_frames[shown_whole + static_cast<std::size_t>(k) - 1]->dac.data(), 768), faded(k))
        << "step " << k;
  ASSERT_LT(after, rig.frames.size());
  EXPECT_EQ(bytes(rig.frames[after].vram.data(), 64'000), std::vector<std::uint8_t>(64'000, 0));
  EXPECT_EQ(bytes(rig.frames[after].dac.data(), 768), faded(64));
  // Then the fire, in its own colours.
  EXPECT_EQ(bytes(rig.frames.back().dac.data(), 768), bytes(scenes::fire_palette, 768));
}

TEST(Scene6, EscLeavesTheScreenAndTheDacAsTheyAre) {
  const int rows = 9;
  const pc::Nanos mark = rows * kRow;  // marks 33, 34, 35, 36 and 53 are heard at 0, 1, 2, 3, 4 marks
  enum Point { waiting_for_33, waiting_for_34, fading, waiting_for_35, burning, flashing };
  struct Case {
    const char* when;
    Point point;
    pc::Nanos esc;
  };
  const Case cases[] = {
      {"waiting for 33", waiting_for_33, mark / 2},
      {"waiting for 34", waiting_for_34, mark / 2},
      {"fading", fading, mark + 300 * pc::kMilli},
      {"waiting for 35", waiting_for_35, 2 * mark - 100 * pc::kMilli},
      {"burning", burning, 2 * mark + 500 * pc::kMilli},
      {"flashing", flashing, 3 * mark + 30 * pc::kMilli},
  };
  for (const Case& c : cases) {
    ShowRig rig(c.point == waiting_for_33 ? std::vector<int>{32} : std::vector<int>{33, 34, 35, 36, 53}, rows);
    rig.press_esc_at(c.esc);
    rig.start();
    std::vector<std::uint8_t> before_palette(768, 21);
    gfx::set_palette(before_palette.data());
    pc::vram_fill(7);
    Scene6Pictures pictures;
    scenes::run_scene6();
    const pc::Nanos back = pc::machine().now();
    ASSERT_TRUE(show::aborted()) << c.when;

    const auto picture_palette = bytes(scenes::scene6_palette, 768);
    const auto fire_palette = bytes(scenes::fire_palette, 768);
    const std::vector<std::uint8_t> black(64'000, 0);
    switch (c.point) {
      case waiting_for_33:
        EXPECT_LT(back, c.esc + kTick + pc::kMilli) << c.when;
        EXPECT_EQ(vram_now(), std::vector<std::uint8_t>(64'000, 7)) << c.when;
        EXPECT_EQ(dac_now(), before_palette) << c.when;
        break;
      case waiting_for_34:
        EXPECT_LT(back, c.esc + kTick + pc::kMilli) << c.when;
        EXPECT_EQ(vram_now(), pictures.picture_frame) << c.when;
        EXPECT_EQ(dac_now(), picture_palette) << c.when;
        break;
      case fading:
        EXPECT_LT(back, c.esc + kFramePeriod + 2 * pc::kMilli) << c.when;
        EXPECT_EQ(vram_now(), pictures.picture_frame) << c.when;
        EXPECT_EQ(dac_now(), bytes(scenes::scene6_state.pair.work_palette, 768)) << c.when;
        EXPECT_NE(dac_now(), picture_palette) << c.when;
        EXPECT_NE(dac_now(), std::vector<std::uint8_t>(768, 0)) << c.when;
        break;
      case waiting_for_35:
        EXPECT_LT(back, c.esc + kTick + pc::kMilli) << c.when;
        EXPECT_EQ(vram_now(), black) << c.when;
        EXPECT_EQ(dac_now(), std::vector<std::uint8_t>(768, 0)) << c.when;
        break;
      case burning:
        EXPECT_LT(back, c.esc + kFramePeriod + kFrameCopy + pc::kMilli) << c.when;
        EXPECT_EQ(dac_now(), fire_palette) << c.when;
        // Still at 35: the header over the fire.
        EXPECT_TRUE(std::equal(pictures.header.begin(), pictures.header.end(), vram_now().begin())) << c.when;
        EXPECT_FALSE(std::equal(black.begin() + 60 * 320, black.begin() + 192 * 320, vram_now().begin() + 60 * 320))
            << c.when;
        EXPECT_EQ(bytes(gfx::back_buffer, 64'000), black) << c.when;
        break;
      case flashing:
        // The flash does not look at ESC: it runs its 8 frames, and the pass ends before the scene returns.
        EXPECT_GT(back, c.esc + 6 * kFramePeriod) << c.when;
        EXPECT_EQ(dac_now(), fire_palette) << c.when;
        EXPECT_EQ(scenes::scene6_state.slot_flashed[0], 1u) << c.when;
        EXPECT_TRUE(std::equal(pictures.banners[0].begin(), pictures.banners[0].end(), vram_now().begin())) << c.when;
        break;
    }
  }
}

}  // namespace
