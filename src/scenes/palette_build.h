// Compile-time building blocks for the scenes' constant palettes. Each palette is assembled from the runs
// of colours it is made of (lists of values, fills, straight lines, copies, mirrors) and then spelt out as a
// plain array of 768 bytes in read-only data. A run that does not fit its range of entries, or a value
// outside the DAC's 0..63, stops the build instead of shipping a wrong colour.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace scenes::palette_build {

struct Rgb {
  int r = 0;
  int g = 0;
  int b = 0;
};

enum Component { kRed = 0, kGreen = 1, kBlue = 2 };

// Reached only during constant evaluation, where a throw is a compile error.
constexpr void require(bool ok) {
  if (!ok) throw "palette run does not fit";
}

// Rounds toward minus infinity, so that a falling line drops its fractions the same way a rising one does.
constexpr int floor_div(int num, int den) {
  const int q = num / den;
  return (num % den != 0 && (num < 0) != (den < 0)) ? q - 1 : q;
}

struct Palette {
  std::uint8_t bytes[768]{};

  constexpr void put(int entry, int component, int value) {
    require(entry >= 0 && entry <= 255 && value >= 0 && value <= 63);
    bytes[3 * entry + component] = static_cast<std::uint8_t>(value);
  }

  constexpr Rgb at(int entry) const {
    require(entry >= 0 && entry <= 255);
    return {bytes[3 * entry], bytes[3 * entry + 1], bytes[3 * entry + 2]};
  }

  constexpr void colour(int entry, Rgb c) {
    put(entry, kRed, c.r);
    put(entry, kGreen, c.g);
    put(entry, kBlue, c.b);
  }

  // Entries first..last all one colour.
  constexpr void fill(int first, int last, Rgb c) {
    for (int e = first; e <= last; ++e) colour(e, c);
  }

  // Entries first..last, one listed colour each.
  constexpr void colours(int first, int last, std::initializer_list<Rgb> list) {
    require(static_cast<int>(list.size()) == last - first + 1);
    int e = first;
    for (const Rgb& c : list) colour(e++, c);
  }

  // Entries first..last, red, green and blue equal, one listed level each.
  constexpr void greys(int first, int last, std::initializer_list<int> levels) {
    require(static_cast<int>(levels.size()) == last - first + 1);
    int e = first;
    for (int v : levels) colour(e++, {v, v, v});
  }

  // One component of entries first..last, one listed value each; the other components stay as they are.
  constexpr void component(int first, int last, Component c, std::initializer_list<int> values) {
    require(static_cast<int>(values.size()) == last - first + 1);
    int e = first;
    for (int v : values) put(e++, c, v);
  }

  // One component of entries first..last all one value.
  constexpr void component_fill(int first, int last, Component c, int value) {
    for (int e = first; e <= last; ++e) put(e, c, value);
  }

  // A straight line from `from` at entry first to `to` at entry last, each component rounded down, so the
  // end points are exact and every component moves one way only.
  constexpr void line(int first, int last, Rgb from, Rgb to) {
    require(last >= first);
    const int span = last - first;
    if (span == 0) {
      require(from.r == to.r && from.g == to.g && from.b == to.b);
      colour(first, from);
      return;
    }
    for (int k = 0; k <= span; ++k) {
      colour(first + k, {from.r + floor_div((to.r - from.r) * k, span),
                         from.g + floor_div((to.g - from.g) * k, span),
                         from.b + floor_div((to.b - from.b) * k, span)});
    }
  }

  // Straight lines through a row of (entry, colour) knots, entries rising: each knot is met exactly.
  struct Knot {
    int entry;
    Rgb colour;
  };
  constexpr void lines(std::initializer_list<Knot> knots) {
    require(knots.size() >= 2);
    const Knot* k = knots.begin();
    for (; k + 1 != knots.end(); ++k) {
      require(k[1].entry > k[0].entry);
      line(k[0].entry, k[1].entry, k[0].colour, k[1].colour);
    }
  }

  // Entries first..last take the colours of the entries from `source` on.
  constexpr void copy(int first, int last, int source) {
    for (int e = first; e <= last; ++e) colour(e, at(source + (e - first)));
  }

  // Entry centre + k takes the colour of entry centre - k, for k = 1 .. last - centre.
  constexpr void mirror(int centre, int last) {
    for (int k = 1; k <= last - centre; ++k) colour(centre + k, at(centre - k));
  }

  // Entries 0..15: the sixteen colours of the VGA text modes in their usual order.
  constexpr void text_mode_colours() {
    colours(0, 15, {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
                    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}});
  }

  // 128..255 as scene 6's picture and scene 7's first picture share them: orange-brown to white, a grey
  // ramp, white, and entry 255 black.
  constexpr void warm_ramp_greys_and_white() {
    // 128..143: orange-brown to white.
    colours(128, 143, {{41, 22, 0}, {42, 24, 2}, {44, 26, 5}, {45, 28, 8}, {46, 30, 11}, {48, 33, 15},
                         {49, 36, 19}, {51, 38, 23}, {52, 41, 27}, {54, 44, 32}, {55, 47, 36}, {57, 50, 41},
                         {58, 53, 46}, {60, 56, 51}, {61, 59, 57}, {63, 63, 63}});
    greys(144, 191, {0,  1,  2,  3,  4,  6,  7,  8,  10, 11, 12, 14, 15, 17, 18, 19,
                       21, 22, 23, 25, 26, 27, 29, 30, 31, 33, 34, 35, 37, 38, 40, 41,
                       42, 44, 45, 46, 48, 49, 50, 52, 53, 54, 56, 57, 59, 60, 61, 63});
    fill(192, 254, {63, 63, 63});
    colour(255, {0, 0, 0});
  }
};

}  // namespace scenes::palette_build

// Spells out the 768 bytes of a constexpr Palette as the initializer of a plain byte array, which is how the
// show and the picture generator see every palette.
#define TONVEX_PAL_4(p, i) p.bytes[(i)], p.bytes[(i) + 1], p.bytes[(i) + 2], p.bytes[(i) + 3]
#define TONVEX_PAL_16(p, i) \
  TONVEX_PAL_4(p, i), TONVEX_PAL_4(p, (i) + 4), TONVEX_PAL_4(p, (i) + 8), TONVEX_PAL_4(p, (i) + 12)
#define TONVEX_PAL_64(p, i) \
  TONVEX_PAL_16(p, i), TONVEX_PAL_16(p, (i) + 16), TONVEX_PAL_16(p, (i) + 32), TONVEX_PAL_16(p, (i) + 48)
#define TONVEX_PAL_256(p, i) \
  TONVEX_PAL_64(p, i), TONVEX_PAL_64(p, (i) + 64), TONVEX_PAL_64(p, (i) + 128), TONVEX_PAL_64(p, (i) + 192)
#define TONVEX_PALETTE_BYTES(p) TONVEX_PAL_256(p, 0), TONVEX_PAL_256(p, 256), TONVEX_PAL_256(p, 512)
