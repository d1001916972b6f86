/*
 * Blurs, grows, shifts and merges masks, and lights a height field cell by cell. Each mask
 * operation returns a new mask and leaves its input untouched, so results can be combined freely.
 * Reads past the border either repeat the edge cell (blur, lighting) or count as empty (dilate,
 * shifted).
 */
#include "canvas.h"

#include <algorithm>

namespace pictures {

namespace {

Mask box_blur_h(const Mask& m, int r) {
  Mask out(m.w, m.h);
  for (int y = 0; y < m.h; ++y) {
    double sum = 0;
    for (int x = -r; x <= r; ++x) sum += m.clamped(x, y);
    for (int x = 0; x < m.w; ++x) {
      out.at(x, y) = sum / (2 * r + 1);
      // Sliding the window adds the entering cell and drops the leaving one, so the cost per cell
      // doesn't grow with r. With r = 1 the row 0, 0, 1 becomes 0, 1/3, 2/3, the clamped edge
      // counting twice.
      sum += m.clamped(x + r + 1, y) - m.clamped(x - r, y);
    }
  }
  return out;
}

Mask transposed(const Mask& m) {
  Mask out(m.h, m.w);
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) out.at(y, x) = m.at(x, y);
  return out;
}

}  // namespace

Mask blur(const Mask& m, int radius, int passes) {
  if (radius <= 0) return m;
  Mask cur = m;
  for (int p = 0; p < passes; ++p) cur = box_blur_h(cur, radius);
  // The row filter blurs the columns once the mask is transposed; the final transpose restores the
  // orientation.
  cur = transposed(cur);
  for (int p = 0; p < passes; ++p) cur = box_blur_h(cur, radius);
  return transposed(cur);
}

Mask dilate(const Mask& m, int radius) {
  Mask out(m.w, m.h);
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) {
      double best = 0;
      for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
          if (dx * dx + dy * dy > radius * radius) continue;
          const int sx = x + dx, sy = y + dy;
          if (sx < 0 || sy < 0 || sx >= m.w || sy >= m.h) continue;
          best = std::max(best, m.at(sx, sy));
        }
      out.at(x, y) = best;
    }
  return out;
}

Mask shifted(const Mask& m, int dx, int dy) {
  Mask out(m.w, m.h);
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) {
      const int sx = x - dx, sy = y - dy;
      if (sx >= 0 && sy >= 0 && sx < m.w && sy < m.h) out.at(x, y) = m.at(sx, sy);
    }
  return out;
}

// Cells are paired by flat index, so both masks must have the same dimensions.
Mask max_of(const Mask& a, const Mask& b) {
  Mask out(a.w, a.h);
  for (std::size_t i = 0; i < a.v.size(); ++i) out.v[i] = std::max(a.v[i], b.v[i]);
  return out;
}

Lit light_height(const Mask& height, int x, int y, double relief, V3 light, int shininess) {
  const double dx = (height.clamped(x + 1, y) - height.clamped(x - 1, y)) * relief;
  const double dy = (height.clamped(x, y + 1) - height.clamped(x, y - 1)) * relief;
  const V3 n = normalize({-dx, -dy, 1.0});
  const V3 l = normalize(light);
  const double diffuse = std::max(0.0, dot(n, l));
  // Half-way vector between the light and a viewer along +z.
  const V3 half = normalize(l + V3{0, 0, 1});
  const double specular = ipow(std::max(0.0, dot(n, half)), shininess);
  return {diffuse, specular};
}

}  // namespace pictures
