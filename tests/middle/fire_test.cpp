// The fire: a generator that never reseeds, seeds along the bottom row, heat rising by averaging, and the
// field's rows 30 to 95 drawn as 2 x 2 blocks into the screen's rows 60 to 191.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "gfx/display.h"
#include "scenes/scene6.h"
#include "scenes/scenes.h"

namespace {

using scenes::kFireColumns;

std::uint8_t& cell(int row, int column) {
  return scenes::scene6_state.fire_field[row * kFireColumns + column];
}

int hottest_in_row(int row) {
  const std::uint8_t* r = &cell(row, 0);
  return *std::max_element(r, r + kFireColumns);
}

class Fire : public ::testing::Test {
 protected:
  void SetUp() override {
    scenes::reset_scene6_state();
    gfx::clear_back_buffer();
  }
};

TEST_F(Fire, TheGeneratorFromStateZero) {
  EXPECT_EQ(scenes::random_below(150), 49);
  EXPECT_EQ(scenes::scene6_state.random_state, 907'633'385u);
  EXPECT_EQ(scenes::random_below(80), 68);
}

TEST_F(Fire, TheFirstPassSeedsTheBottomRowAndRowNinetyEightRisesFromIt) {
  scenes::fire_step();
  // Six seeds of two cells; the fourth (78 and 79) overwrites column 79 of the second (79 and 80).
  const std::pair<int, int> seeds[] = {{54, 138}, {55, 138}, {79, 87},  {80, 109}, {100, 145}, {101, 145},
                                       {78, 87},  {16, 83},  {17, 83},  {25, 117}, {26, 117}};
  std::vector<int> expected_bottom(kFireColumns, 0);
  for (auto [column, heat] : seeds) expected_bottom[static_cast<std::size_t>(column)] = heat;
  for (int c = 0; c < kFireColumns; ++c) EXPECT_EQ(cell(99, c), expected_bottom[static_cast<std::size_t>(c)]) << "column " << c;

  const std::pair<int, int> risen[] = {{54, 68}, {55, 68}, {53, 33}, {56, 33}, {79, 69}, {80, 48}, {100, 71}, {101, 71}};
  for (auto [column, heat] : risen) EXPECT_EQ(cell(98, column), heat) << "row 98, column " << column;
}

TEST_F(Fire, TheFirstVisibleHeatReachesFieldRow95InTheThirdPass) {
  constexpr int kFirstShownHeat = 22;  // the fire's colours are black below this
  for (int pass = 1; pass <= 3; ++pass) {
    scenes::fire_step();
    const int hottest = *std::max_element(gfx::back_buffer + 190 * 320, gfx::back_buffer + 192 * 320);
    EXPECT_EQ(hottest, hottest_in_row(95)) << "screen rows 190 and 191 show field row 95";
    if (pass < 3)
      EXPECT_LT(hottest, kFirstShownHeat) << "pass " << pass;
    else
      EXPECT_GE(hottest, kFirstShownHeat) << "pass " << pass;
  }
}

// A field hot all over: the rise still never writes row 30 (its screen rows stay black) and never
// changes the bottom row, which only seeds do.
TEST_F(Fire, RowThirtyStaysColdAndTheBottomRowChangesOnlyBySeeds) {
  std::memset(&cell(31, 0), 200, (100 - 31) * kFireColumns);
  scenes::fire_step();
  EXPECT_EQ(hottest_in_row(30), 0);
  EXPECT_GT(hottest_in_row(31), 0);
  EXPECT_TRUE(std::all_of(gfx::back_buffer + 60 * 320, gfx::back_buffer + 62 * 320, [](int v) { return v == 0; }));
  EXPECT_TRUE(std::all_of(gfx::back_buffer + 62 * 320, gfx::back_buffer + 64 * 320, [](int v) { return v > 0; }));
  // Columns 0 to 4 and 156 to 159 are out of the seeds' reach.
  for (int c : {0, 4, 156, 159}) EXPECT_EQ(cell(99, c), 200) << "column " << c;
}

// The field is one run of bytes, so a cell's left and right neighbours run on across row ends: a hot last
// cell of a row warms the first cell of the same row's next-higher neighbour, and the other way round.
TEST_F(Fire, NeighboursRunOnAcrossRowEnds) {
  struct Case {
    int hot_row, hot_column, warmed_row, warmed_column;
  };
  const Case cases[] = {{60, 159, 60, 0}, {70, 0, 68, 159}};
  for (const Case& c : cases) {
    scenes::reset_scene6_state();
    cell(c.hot_row, c.hot_column) = 200;
    scenes::fire_step();
    EXPECT_EQ(cell(c.warmed_row, c.warmed_column), 200 / 4 - 1) << c.hot_row << "," << c.hot_column;
  }
}

TEST_F(Fire, FieldRows30To95FillScreenRows60To191AsTwoByTwoBlocksAndNothingElse) {
  std::memset(gfx::back_buffer, 5, 64'000);
  for (int r = 31; r < 100; ++r)
    for (int c = 0; c < kFireColumns; ++c) cell(r, c) = static_cast<std::uint8_t>((r * 7 + c * 3) % 251 + 1);
  scenes::fire_step();
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      const int expected = y < 60 || y >= 192 ? 5 : cell(30 + (y - 60) / 2, x / 2);
      ASSERT_EQ(gfx::back_buffer[y * 320 + x], expected) << "row " << y << " column " << x;
    }
}

}  // namespace
