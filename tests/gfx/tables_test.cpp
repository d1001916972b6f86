// The startup lookup tables against their known entries: built once, then checked as tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "gfx/tables.h"

namespace {

class Tables : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gfx::build_lookup_tables(); }
};

struct TrigEntry {
  int j, cos, sin;
};

// 3.14 in place of pi and floor in place of truncation both show: 129 is -6 (from -5.87), 192 of the
// cosine is -1 (from -0.61), and the sine comes back to -8 at 255 and to 0 at 128.
TEST_F(Tables, CosineAndSineHoldTheirTellingEntries) {
  const TrigEntry entries[] = {
      {0, 256, 0},       {1, 255, 6},       {32, 181, 180},    {64, 0, 255},    {65, -7, 255},
      {96, -181, 181},   {128, -256, 0},    {129, -256, -6},   {160, -182, -181}, {192, -1, -256},
      {193, 5, -256},    {224, 180, -182},  {255, 255, -8},
  };
  for (const TrigEntry& e : entries) {
    EXPECT_EQ(gfx::cos_table[e.j], e.cos) << "cos_table[" << e.j << "]";
    EXPECT_EQ(gfx::sin_table[e.j], e.sin) << "sin_table[" << e.j << "]";
  }
}

TEST_F(Tables, CosineAndSineStayWithinTheirRangeAndPeakWhereExpected) {
  struct Extreme {
    const char* name;
    const std::int16_t* table;
    int value, first, last;  // the entries first..last, and no others, hold value
  };
  const Extreme extremes[] = {
      {"cos 256", gfx::cos_table, 256, 0, 0},
      {"cos -256", gfx::cos_table, -256, 125, 131},
      {"sin 255", gfx::sin_table, 255, 61, 67},
      {"sin -256", gfx::sin_table, -256, 189, 195},
  };
  for (const Extreme& e : extremes) {
    for (int j = 0; j < 256; ++j)
      EXPECT_EQ(e.table[j] == e.value, j >= e.first && j <= e.last) << e.name << " at entry " << j;
  }
  for (int j = 0; j < 256; ++j) {
    EXPECT_LE(gfx::sin_table[j], 255) << j;
    EXPECT_GE(std::min(gfx::cos_table[j], gfx::sin_table[j]), -256) << j;
  }
}

struct MapEntry {
  int row, column, low, high;
};

std::uint16_t map_at(int row, int column) { return gfx::tunnel_map[row * 320 + column]; }

TEST_F(Tables, TunnelMapHoldsItsTellingEntries) {
  const MapEntry entries[] = {
      // The corners and the rows beside the centre.
      {0, 0, 23, 246},     {0, 319, 105, 247},  {99, 157, 32, 122},  {99, 158, 95, 123},
      {100, 0, 0, 244},    {100, 157, 0, 48},   {100, 158, 127, 48}, {100, 319, 127, 244},
      {101, 157, 224, 122}, {101, 158, 159, 122}, {199, 0, 234, 246}, {199, 319, 149, 246},
      // Depth 256: no high part, except on the right half above the centre, where L of 320 and more
      // carries one into it.
      {106, 153, 221, 0},  {94, 153, 35, 0},    {106, 162, 162, 0},  {94, 162, 92, 1},
      {105, 152, 228, 0},  {95, 152, 28, 0},    {105, 163, 155, 0},  {95, 163, 99, 1},
  };
  for (const MapEntry& e : entries) {
    const std::uint16_t v = map_at(e.row, e.column);
    EXPECT_EQ(v & 0xFF, e.low) << "row " << e.row << ", column " << e.column;
    EXPECT_EQ(v >> 8, e.high) << "row " << e.row << ", column " << e.column;
  }
}

TEST_F(Tables, TunnelMapCentreRowPointsLeftAtZeroAndRightAt127) {
  for (int column = 0; column < 320; ++column)
    EXPECT_EQ(map_at(100, column) & 0xFF, column < 158 ? 0 : 127) << "column " << column;
}

}  // namespace
