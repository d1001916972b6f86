// Reading and checking the scenes' palettes entry by entry.
#pragma once

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

namespace palette_check {

// Turns raw palette bytes, three to an entry, into Rgb values and compares them with the colours a
// test expects. The builder functions each produce an Entries run, and expect_entries walks a list
// of such runs over one palette, so a test can state a palette as a table. Entries that no run
// covers go unchecked.
struct Rgb {
  int r = 0;
  int g = 0;
  int b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << '(' << c.r << ',' << c.g << ',' << c.b << ')';
  }
};

// Entry 2 is read from bytes 6, 7 and 8. There is no bounds check, so the entry must lie within
// the palette.
inline Rgb at(const std::uint8_t* palette, int entry) {
  return {palette[3 * entry], palette[3 * entry + 1], palette[3 * entry + 2]};
}

// A run of consecutive entries with the colours they must hold.
struct Entries {
  int first = 0;
  std::vector<Rgb> colours;
};

inline Entries colours(int first, std::vector<Rgb> list) { return {first, std::move(list)}; }

// Both ends are included: first 16 and last 19 give four entries.
inline Entries fill(int first, int last, Rgb c) {
  return {first, std::vector<Rgb>(static_cast<std::size_t>(last - first + 1), c)};
}

inline Entries greys(int first, const std::vector<int>& levels) {
  Entries group{first, {}};
  for (int v : levels) group.colours.push_back({v, v, v});
  return group;
}

// Component lists entry by entry; a list of one value holds for the whole run.
inline Entries components(int first, const std::vector<int>& r, const std::vector<int>& g, const std::vector<int>& b) {
  // The longest list sets the run's length: four reds with one green and one blue make four
  // entries that share that green and blue.
  const std::size_t n = std::max({r.size(), g.size(), b.size()});
  auto pick = [n](const std::vector<int>& v, std::size_t i) {
    EXPECT_TRUE(v.size() == 1 || v.size() == n) << "component lists of one run differ in length";
    return v.size() == 1 ? v[0] : v[i];
  };
  Entries group{first, {}};
  for (std::size_t i = 0; i < n; ++i) group.colours.push_back({pick(r, i), pick(g, i), pick(b, i)});
  return group;
}

inline void expect_entries(const std::uint8_t* palette, const std::vector<Entries>& groups) {
  for (const Entries& group : groups) {
    for (std::size_t i = 0; i < group.colours.size(); ++i) {
      const int entry = group.first + static_cast<int>(i);
      EXPECT_EQ(at(palette, entry), group.colours[i]) << "entry " << entry;
    }
  }
}

inline const std::vector<Rgb> kTextModeColours = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},   {42, 21, 0},  {42, 42, 42},
    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63}, {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};

// Sixteen levels falling by 3 or 4 a step, in the form greys() takes.
inline const std::vector<int> kFallingGreys = {59, 55, 52, 48, 45, 42, 38, 35, 31, 28, 25, 21, 18, 14, 11, 8};

}  // namespace palette_check
