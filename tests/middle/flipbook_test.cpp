// The flip-book: sixteen pictures in a 226-step order, one every 8 displayed frames, the music and ESC
// looked at only after each copy.
#include <gtest/gtest.h>

#include <array>

#include "gfx/display.h"
#include "scene_support.h"
#include "scenes/palettes.h"
#include "scenes/scene5.h"
#include "scenes/scenes.h"
#include "state/images.h"
#include "state/show.h"
#include "support/show_fixture.h"

namespace {

using namespace middle_test;
using testing_support::ShowRig;
using pc::vga_timing::frame_at;
using pc::vga_timing::frame_start;

// The order built from its rules: loop A seven times; four passes of loop A with the next picture of
// cycle B after each of a pass's first nine (B running on across passes); loop A eight times.
std::vector<int> sequence_from_rules() {
  const int loop_a[10] = {0, 1, 2, 3, 4, 5, 6, 10, 11, 14};
  const int cycle_b[6] = {7, 8, 9, 12, 13, 15};
  std::vector<int> s;
  for (int pass = 0; pass < 7; ++pass) s.insert(s.end(), loop_a, loop_a + 10);
  int b = 0;
  for (int pass = 0; pass < 4; ++pass)
    for (int i = 0; i < 10; ++i) {
      s.push_back(loop_a[i]);
      if (i < 9) s.push_back(cycle_b[b++ % 6]);
    }
  for (int pass = 0; pass < 8; ++pass) s.insert(s.end(), loop_a, loop_a + 10);
  return s;
}

std::vector<int> sequence_table() {
  return {scenes::flipbook_sequence, scenes::flipbook_sequence + scenes::kFlipbookLength};
}

// Sixteen pictures, each one value all over (100 + its number), so a screen tells which is up.
struct Book {
  std::array<std::vector<std::uint8_t>, 16> images;
  Book() {
    for (int i = 0; i < 16; ++i) {
      images[static_cast<std::size_t>(i)].assign(64'000, static_cast<std::uint8_t>(100 + i));
      show::scene5_images[i] = images[static_cast<std::size_t>(i)].data();
    }
  }
  ~Book() {
    for (auto*& p : show::scene5_images) p = nullptr;
  }
};

// Which picture a screen shows: its number, -1 for all black, -2 for anything else.
int shown(const std::uint8_t* vram) {
  const std::uint8_t v = vram[0];
  for (std::size_t i = 1; i < 64'000; ++i)
    if (vram[i] != v) return -2;
  if (v == 0) return -1;
  return v >= 100 && v < 116 ? v - 100 : -2;
}

// The frame period in which the palette went in: the first latched frame that shows it was latched at
// the start of the next one. The k-th copy (from 1) starts as period first + 8k begins.
std::int64_t palette_period(const std::vector<pc::DisplayedFrame>& frames) {
  const auto palette = bytes(scenes::scene5_palette, 768);
  for (const auto& f : frames)
    if (bytes(f.dac.data(), 768) == palette) return frame_at(f.time) - 1;
  ADD_FAILURE() << "the palette never showed";
  return 0;
}
pc::Nanos copy_start(std::int64_t first, int k) { return frame_start(first + 8 * k); }

TEST(FlipbookSequence, IsTheOrderItsRulesBuild) {
  EXPECT_EQ(sequence_table(), sequence_from_rules());
}

TEST(FlipbookSequence, TellingEntriesAndHowOftenEachPictureComes) {
  const auto s = sequence_table();
  const std::pair<int, int> entries[] = {{0, 0},   {70, 0},   {71, 7},  {107, 14},
                                         {108, 0}, {145, 14}, {146, 0}, {225, 14}};
  for (auto [entry, image] : entries) EXPECT_EQ(s[static_cast<std::size_t>(entry)], image) << "entry " << entry;
  std::array<int, 16> count{};
  for (int image : s) ++count[static_cast<std::size_t>(image)];
  for (int image : {0, 1, 2, 3, 4, 5, 6, 10, 11, 14}) EXPECT_EQ(count[static_cast<std::size_t>(image)], 19) << image;
  for (int image : {7, 8, 9, 12, 13, 15}) EXPECT_EQ(count[static_cast<std::size_t>(image)], 6) << image;
}

TEST(FlipbookStep, ShowsTheEntryAndWrapsFromTheLastEntryToTheFirst) {
  ShowRig rig(std::vector<int>{23});
  rig.install();
  Book book;
  scenes::scene5_state.flipbook_index = 225;
  scenes::flipbook_step();
  EXPECT_EQ(shown(pc::machine().vram()), 14);
  EXPECT_EQ(scenes::scene5_state.flipbook_index, 0);
  scenes::flipbook_step();
  EXPECT_EQ(shown(pc::machine().vram()), 0);
  EXPECT_EQ(scenes::scene5_state.flipbook_index, 1);
}

// Mark 32 comes 10 rows (about 84 frames) after 23: some way into the eleventh 8-frame wait.
TEST(Scene5, EachPictureHoldsEightFramesAndMark32IsSeenOnlyAfterTheNextCopy) {
  const int rows = 10;
  ShowRig rig({23, 32}, rows);
  rig.keep_frames = true;
  rig.start();
  const pc::Nanos heard32 = pc::machine().now() + rows * kRow;
  Book book;
  scenes::run_scene5();

  // The screen shows black for the first 8 frames, then each picture for 8 frames in the book's order.
  const auto palette = bytes(scenes::scene5_palette, 768);
  std::vector<std::pair<int, int>> runs;  // (picture, frames)
  for (const auto& f : rig.frames) {
    if (bytes(f.dac.data(), 768) != palette) continue;
    const int p = shown(f.vram.data());
    if (runs.empty() || runs.back().first != p) runs.push_back({p, 0});
    ++runs.back().second;
  }
  const int copies = scenes::scene5_state.flipbook_index;
  ASSERT_GE(copies, 2);
  // The last copy is never latched: the scene returns right after it.
  std::vector<std::pair<int, int>> expected = {{-1, 8}};
  for (int k = 0; k + 1 < copies; ++k) expected.push_back({scenes::flipbook_sequence[k], 8});
  EXPECT_EQ(runs, expected);

  const std::int64_t first = palette_period(rig.frames);
  ASSERT_LT(copy_start(first, copies - 1) + kFrameCopy + 2 * kFramePeriod, heard32) << "fixture: mark mid-wait";
  ASSERT_GT(copy_start(first, copies), heard32 + 2 * kFramePeriod) << "fixture: mark mid-wait";
  // The poll that saw 32 came right after the copy that followed it.
  EXPECT_GE(pc::machine().now(), copy_start(first, copies) + kFrameCopy);
  EXPECT_LT(pc::machine().now(), copy_start(first, copies) + kFrameCopy + kTick);
  EXPECT_EQ(shown(pc::machine().vram()), scenes::flipbook_sequence[copies - 1]);
}

TEST(Scene5, EscInTheMusicWaitReturnsAtOnceAndWhileFlippingAfterTheNextCopy) {
  struct Case {
    const char* when;
    std::vector<int> marks;
    bool flipping;
  };
  const Case cases[] = {{"waiting for mark 23", {22}, false}, {"flipping", {23, 32}, true}};
  for (const Case& c : cases) {
    ShowRig rig(c.marks, 16);
    rig.keep_frames = true;
    const pc::Nanos esc = 500 * pc::kMilli;
    rig.press_esc_at(esc);
    rig.start();
    std::vector<std::uint8_t> before_palette(768, 21);
    gfx::set_palette(before_palette.data());
    pc::vram_fill(7);
    Book book;
    scenes::run_scene5();

    EXPECT_TRUE(show::aborted()) << c.when;
    if (!c.flipping) {
      EXPECT_LT(pc::machine().now(), esc + kTick + pc::kMilli) << c.when;
      EXPECT_EQ(dac_now(), before_palette) << c.when;
      EXPECT_EQ(vram_now(), std::vector<std::uint8_t>(64'000, 7)) << c.when;
      continue;
    }
    const int copies = scenes::scene5_state.flipbook_index;
    const std::int64_t first = palette_period(rig.frames);
    EXPECT_LT(copy_start(first, copies - 1), esc) << c.when;
    EXPECT_GT(copy_start(first, copies), esc) << c.when;
    EXPECT_LT(pc::machine().now(), copy_start(first, copies) + kFrameCopy + kTick) << c.when;
    EXPECT_EQ(shown(pc::machine().vram()), scenes::flipbook_sequence[copies - 1]) << c.when;
    EXPECT_EQ(dac_now(), bytes(scenes::scene5_palette, 768)) << c.when;
  }
}

}  // namespace
