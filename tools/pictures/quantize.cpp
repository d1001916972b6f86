/*
 * Turns wanted shades and colours into palette indices by ordered dithering. Ramp works on
 * luminance along one run of entries, Colours on full colour over several ranges; both find two
 * entries around the target and let the cell's bayer threshold choose between them. The result
 * depends only on the colour and position, so equal input gives equal pixels.
 */
#include "quantize.h"

#include <algorithm>
#include <stdexcept>

namespace pictures {

namespace {

constexpr int kBayer8[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21}};

double distance2(Rgb a, Rgb b) {
  // Weighted by how strongly the eye tells the components apart.
  const double dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

}  // namespace

// The added half keeps thresholds between 1/128 and 127/128, so a fraction of 0 always takes the
// first entry and 1 always the second.
double bayer(int x, int y) { return (kBayer8[y & 7][x & 7] + 0.5) / 64.0; }

Rgb palette_colour(const std::uint8_t* palette, int index) {
  return {static_cast<double>(palette[index * 3]), static_cast<double>(palette[index * 3 + 1]),
          static_cast<double>(palette[index * 3 + 2])};
}

Ramp::Ramp(const std::uint8_t* palette, int first, int last) {
  const int step = first <= last ? 1 : -1;
  std::vector<std::uint8_t> all;
  for (int i = first;; i += step) {
    all.push_back(static_cast<std::uint8_t>(i));
    if (i == last) break;
  }
  const double l0 = luminance(palette_colour(palette, all.front()));
  const double l1 = luminance(palette_colour(palette, all.back()));
  if (l0 > l1) std::reverse(all.begin(), all.end());
  // Entries that repeat the luminance of the one before add nothing to the shading.
  for (std::uint8_t i : all) {
    const double l = luminance(palette_colour(palette, i));
    // Keeping luminance strictly rising is what lets pick search lum_ by bisection and divide by
    // the gap between neighbours.
    if (!lum_.empty() && l <= lum_.back()) continue;
    idx_.push_back(i);
    lum_.push_back(l);
  }
  if (idx_.empty()) throw std::logic_error("empty ramp");
}

std::uint8_t Ramp::pick(double shade, int x, int y) const {
  if (idx_.size() == 1) return idx_[0];
  const double target = lum_.front() + clamp01(shade) * (lum_.back() - lum_.front());
  // For luminances 10, 20, 40 and shade 0.5 the target is 25, between 20 and 40; frac is 0.25, so
  // 16 of every 64 cells take the brighter entry.
  const auto it = std::upper_bound(lum_.begin(), lum_.end(), target);
  if (it == lum_.begin()) return idx_.front();
  if (it == lum_.end()) return idx_.back();
  const std::size_t hi = static_cast<std::size_t>(it - lum_.begin());
  const double frac = (target - lum_[hi - 1]) / (lum_[hi] - lum_[hi - 1]);
  return frac > bayer(x, y) ? idx_[hi] : idx_[hi - 1];
}

Colours::Colours(const std::uint8_t* palette, std::initializer_list<Range> ranges) {
  for (const Range& r : ranges) {
    const int lo = std::min(r.first, r.last), hi = std::max(r.first, r.last);
    for (int i = lo; i <= hi; ++i) {
      idx_.push_back(static_cast<std::uint8_t>(i));
      rgb_.push_back(palette_colour(palette, i));
    }
  }
  if (idx_.empty()) throw std::logic_error("empty colour set");
}

std::size_t Colours::nearest_slot(Rgb c) const {
  std::size_t best = 0;
  double best_d = distance2(c, rgb_[0]);
  for (std::size_t i = 1; i < rgb_.size(); ++i) {
    const double d = distance2(c, rgb_[i]);
    // On a tie the earlier slot wins, so the order of the ranges matters and a repeated colour is
    // always found at its first slot.
    if (d < best_d) {
      best_d = d;
      best = i;
    }
  }
  return best;
}

std::uint8_t Colours::pick(Rgb c, int x, int y) const {
  const std::size_t a = nearest_slot(c);
  const Rgb ca = rgb_[a];
  // The entry on the far side of the wanted colour: mixing it with the nearest one comes closer.
  const std::size_t b = nearest_slot(c + (c - ca));
  // Different slots found here have different colours, so len2 below can't be zero.
  if (a == b) return idx_[a];
  const Rgb cb = rgb_[b];
  const Rgb ab = cb - ca;
  const double len2 = ab.r * ab.r + ab.g * ab.g + ab.b * ab.b;
  const Rgb ac = c - ca;
  // Projects the colour onto the line between the two entries. If only red differs, with entries
  // 20 and 30 and a wanted 23, the mirrored 26 finds 30, t is 0.3, and 19 of 64 cells take the 30.
  const double t = clamp01((ac.r * ab.r + ac.g * ab.g + ac.b * ab.b) / len2);
  return t > bayer(x, y) ? idx_[b] : idx_[a];
}

}  // namespace pictures
