// The rules the palettes keep across their ranges: the DAC's range, ramps that move one way, scene 1's
// shared and blue-ordered entries, the red steps of scenes 4 and 7, the mirror of scene 7's last palette.
#include <algorithm>
#include <utility>

#include <gtest/gtest.h>

#include "scenes/palettes.h"
#include "tests/palettes/palette_check.h"

namespace {

using namespace palette_check;

// Checks rules that hold over ranges of entries instead of listing exact colours. The tests read
// the palettes through at(), or byte by byte for the range check, and red_runs condenses a range
// into levels and lengths for the two tests that count entries per red level. The tests share only
// constant data, so their order does not matter. Most checks are EXPECT, so one run reports each
// entry that breaks a rule; ASSERT is kept for the run lists, whose shape the following lines
// depend on.
struct NamedPalette {
  const char* name;
  const std::uint8_t* bytes;
};

// Only the DAC range test walks this table, so a palette left out of it escapes that check. Each
// one listed must hold 768 bytes, because the loop reads that many.
const NamedPalette kAllPalettes[] = {
    {"scene1_palette_1", scenes::scene1_palette_1}, {"scene1_palette_2", scenes::scene1_palette_2},
    {"scene2_palette_1", scenes::scene2_palette_1}, {"scene2_palette_2", scenes::scene2_palette_2},
    {"scene3_palette", scenes::scene3_palette},     {"scene4_palette", scenes::scene4_palette},
    {"scene5_palette", scenes::scene5_palette},     {"scene6_palette", scenes::scene6_palette},
    {"fire_palette", scenes::fire_palette},         {"scene7_palette_1", scenes::scene7_palette_1},
    {"scene7_palette_2", scenes::scene7_palette_2}, {"scene7_palette_3", scenes::scene7_palette_3},
};

// An index other than 0 or 1 gives blue; the callers pass 0 to 2.
int component(const Rgb& c, int i) { return i == 0 ? c.r : i == 1 ? c.g : c.b; }

// Runs of equal red over first..last, as (level, length).
std::vector<std::pair<int, int>> red_runs(const std::uint8_t* palette, int first, int last) {
  std::vector<std::pair<int, int>> runs;
  for (int e = first; e <= last; ++e) {
    const int red = at(palette, e).r;
    // Only neighbours are merged, so a level that comes back later starts a new run: reds 5, 5, 6,
    // 5 give (5,2), (6,1), (5,1). The empty test must come first, since back() needs an element.
    if (runs.empty() || runs.back().first != red) {
      runs.push_back({red, 1});
    } else {
      ++runs.back().second;
    }
  }
  return runs;
}

TEST(PaletteRules, EveryValueFitsTheDac) {
  for (const NamedPalette& p : kAllPalettes) {
    // 256 entries of three bytes make 768, and 63 is the largest value six bits can hold.
    for (int i = 0; i < 768; ++i) EXPECT_LE(p.bytes[i], 63) << p.name << " byte " << i;
  }
}

// Each component of a ramp moves one way from its first entry to its last: never back, and not at all where
// the two ends agree.
TEST(PaletteRules, RampsMoveOneWay) {
  struct Ramp {
    const char* name;
    const std::uint8_t* palette;
    int first;
    int last;
  };
  const Ramp ramps[] = {
      {"sepia", scenes::scene4_palette, 16, 254},
      {"grey", scenes::scene5_palette, 16, 31},
      {"red", scenes::scene5_palette, 32, 47},
      {"pale red", scenes::scene5_palette, 48, 55},
      {"orange to brown", scenes::scene5_palette, 56, 63},
      {"pale yellow", scenes::scene5_palette, 64, 71},
      {"dark yellow to olive", scenes::scene5_palette, 72, 79},
      {"yellow-green", scenes::scene5_palette, 80, 87},
      {"pale green", scenes::scene5_palette, 88, 95},
      {"green", scenes::scene5_palette, 96, 111},
      {"pale cyan", scenes::scene5_palette, 112, 119},
      {"cyan", scenes::scene5_palette, 120, 127},
      {"sky blue", scenes::scene5_palette, 128, 135},
      {"pale blue", scenes::scene5_palette, 136, 143},
      {"blue", scenes::scene5_palette, 144, 159},
      {"violet", scenes::scene5_palette, 160, 175},
      {"pale magenta", scenes::scene5_palette, 176, 183},
      {"magenta", scenes::scene5_palette, 184, 191},
      {"flesh to dark brown", scenes::scene5_palette, 192, 223},
  };
  for (const Ramp& ramp : ramps) {
    for (int c = 0; c < 3; ++c) {
      // Only the sign of this difference is used. If a component goes from 63 down to 20, it is
      // -43 and each step must be zero or negative, so neighbours may share a value but none may
      // rise.
      const int sign = component(at(ramp.palette, ramp.last), c) - component(at(ramp.palette, ramp.first), c);
      for (int e = ramp.first + 1; e <= ramp.last; ++e) {
        const int step = component(at(ramp.palette, e), c) - component(at(ramp.palette, e - 1), c);
        EXPECT_TRUE(sign > 0 ? step >= 0 : sign < 0 ? step <= 0 : step == 0)
            << ramp.name << " component " << c << " entry " << e << " step " << step;
      }
    }
  }
}

TEST(PaletteRules, Scene1SharesItsFrameAndBackdrop) {
  for (int e = 0; e <= 255; ++e) {
    // Entries 11 to 117 are where the two palettes may differ; 0 to 10 and 118 to 255 must match.
    if (e >= 11 && e <= 117) continue;
    EXPECT_EQ(at(scenes::scene1_palette_1, e), at(scenes::scene1_palette_2, e)) << "entry " << e;
  }
}

TEST(PaletteRules, Scene1BackdropIsOrderedByBlue) {
  EXPECT_EQ(at(scenes::scene1_palette_1, 118).b, 16);
  EXPECT_EQ(at(scenes::scene1_palette_1, 254).b, 48);
  for (int e = 119; e <= 254; ++e) {
    EXPECT_GE(at(scenes::scene1_palette_1, e).b, at(scenes::scene1_palette_1, e - 1).b) << "entry " << e;
  }
}

TEST(PaletteRules, Scene1PictureColours) {
  for (int e = 11; e <= 117; ++e) {
    const Rgb c = at(scenes::scene1_palette_1, e);
    EXPECT_TRUE(c.r >= 3 && c.r <= 62 && c.g <= 14 && c.b <= 7) << "red or orange expected at " << e << ": " << c;
  }
  for (int e = 11; e <= 95; ++e) {
    const Rgb c = at(scenes::scene1_palette_2, e);
    const int high = std::max({c.r, c.g, c.b});
    const int low = std::min({c.r, c.g, c.b});
    // The spread between the largest and smallest component measures how grey a colour is:
    // (30,28,27) spreads by 3 and passes, (30,28,26) spreads by 4 and fails.
    EXPECT_TRUE(high - low <= 3 && high <= 36) << "near-grey expected at " << e << ": " << c;
  }
  for (int e = 96; e <= 117; ++e) EXPECT_EQ(at(scenes::scene1_palette_2, e).b, 16) << "entry " << e;
}

TEST(PaletteRules, Scene4RedClimbsEveryEightOrNineEntries) {
  const auto runs = red_runs(scenes::scene4_palette, 16, 254);
  ASSERT_FALSE(runs.empty());
  // With the one-level steps checked below, these two ends fix the run count at 30, for levels 34
  // to 63.
  EXPECT_EQ(runs.front().first, 34);
  EXPECT_EQ(runs.back().first, 63);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (i > 0) {
      EXPECT_EQ(runs[i].first, runs[i - 1].first + 1) << "level " << runs[i].first;
    }
    // The last level is cut short by the end of the ramp.
    const bool last = i + 1 == runs.size();
    EXPECT_TRUE(last ? runs[i].second <= 9 : runs[i].second == 8 || runs[i].second == 9)
        << "level " << runs[i].first << " holds " << runs[i].second << " entries";
  }
}

TEST(PaletteRules, Scene4BlueRisesSlowestAtFirst) {
  for (int e = 16; e <= 135; ++e) {
    const Rgb c = at(scenes::scene4_palette, e);
    // Equal values pass; red is not compared here.
    EXPECT_LE(c.b, c.g) << "entry " << e;
  }
}

TEST(PaletteRules, Scene7RedsTakeTwoEntriesALevel) {
  const auto runs = red_runs(scenes::scene7_palette_1, 19, 127);
  // The levels that hold three entries. Eight levels of three, 42 of two and the single entry of
  // level 51 make 24 + 84 + 1 = 109, exactly the entries from 19 to 127.
  const int three[] = {1, 4, 11, 18, 25, 32, 39, 45};
  ASSERT_EQ(runs.size(), 51u);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    // Levels start at 1 and skip none, so the run's position gives the red it must have.
    const int level = static_cast<int>(i) + 1;
    const int expected = level == 51 ? 1 : std::find(std::begin(three), std::end(three), level) != std::end(three) ? 3 : 2;
    EXPECT_EQ(runs[i], std::make_pair(level, expected));
  }
  for (int e = 19; e <= 127; ++e) {
    EXPECT_EQ(at(scenes::scene7_palette_1, e).g, 0) << "entry " << e;
    EXPECT_EQ(at(scenes::scene7_palette_1, e).b, 0) << "entry " << e;
  }
}

TEST(PaletteRules, Scene7LastPaletteFallsAsItRose) {
  for (int k = 1; k <= 111; ++k) {
    // Entry 143 is the centre: k 1 compares 144 with 142, and k 111 compares 254 with 32. The
    // centre itself, entries 0 to 31 and entry 255 are not compared.
    EXPECT_EQ(at(scenes::scene7_palette_3, 143 + k), at(scenes::scene7_palette_3, 143 - k)) << "k " << k;
  }
}

}  // namespace
