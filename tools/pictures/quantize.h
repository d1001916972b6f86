// Turning shades and colours into palette indices with ordered dithering, always within the palette
// entries that a picture may use.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "canvas.h"

namespace pictures {

// The 8 x 8 Bayer threshold at (x, y), in (0, 1).
double bayer(int x, int y);

struct Range {
  int first, last;  // inclusive, either order
};

Rgb palette_colour(const std::uint8_t* palette, int index);

// A run of entries that go from dark to light in one hue (given in either order). A shade of 0 is the
// darkest entry and 1 the lightest, spaced by the entries' luminance, so ramps with uneven steps or
// repeated entries still shade evenly; between two entries the Bayer threshold decides.
class Ramp {
 public:
  Ramp(const std::uint8_t* palette, int first, int last);
  std::uint8_t pick(double shade, int x, int y) const;
  std::uint8_t darkest() const { return idx_.front(); }
  std::uint8_t lightest() const { return idx_.back(); }

 private:
  std::vector<std::uint8_t> idx_;  // dark to light
  std::vector<double> lum_;        // rising
};

// A set of entries to match colours against: the nearest entry, dithered toward the entry on the other
// side of the wanted colour.
class Colours {
 public:
  Colours(const std::uint8_t* palette, std::initializer_list<Range> ranges);
  std::uint8_t pick(Rgb c, int x, int y) const;
  std::uint8_t nearest(Rgb c) const { return idx_[nearest_slot(c)]; }

 private:
  std::size_t nearest_slot(Rgb c) const;
  std::vector<std::uint8_t> idx_;
  std::vector<Rgb> rgb_;
};

}  // namespace pictures
