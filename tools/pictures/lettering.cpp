#include "lettering.h"
#include "frame.h"

#include <algorithm>

namespace pictures {

Mask place_text(int w, int h, const std::string& text, const TextStyle& style, int cx, int cy) {
  Mask canvas(w, h);
  stamp_centered(canvas, text_mask(text, style, 2), cx, cy);
  return canvas;
}

Mask bevel_height(const Mask& cover, int radius) {
  Mask h = blur(cover, radius, 2);
  for (std::size_t i = 0; i < h.v.size(); ++i) {
    // Stretch the blurred edge so the flat top of each stroke stays flat and the slope sits at the edge.
    const double t = clamp01((h.v[i] - 0.2) / 0.6);
    h.v[i] = cover.v[i] > 0 ? std::sqrt(t) : 0.0;
  }
  return h;
}

double metal_shade(const Mask& height, int x, int y, double relief) {
  const Lit lit = light_height(height, x, y, relief, {-0.6, -0.8, 0.9}, 18);
  return clamp01(0.12 + 0.7 * lit.diffuse + 0.55 * lit.specular);
}

double chrome_shade(const Mask& height, int x, int y, double relief) {
  const double dx = (height.clamped(x + 1, y) - height.clamped(x - 1, y)) * relief;
  const double dy = (height.clamped(x, y + 1) - height.clamped(x, y - 1)) * relief;
  const V3 n = normalize({-dx, -dy, 1.0});
  // Seen from the front, the reflected ray's height tells sky from ground: the letters' upper half
  // mirrors a bright sky fading down to a horizon, the lower half a dark ground brightening away.
  const double v = (static_cast<double>(y) / height.h) * 1.2 - 0.6 - n.y * 0.9;
  double s = v < 0 ? 0.55 + 0.45 * smoothstep(0.0, -0.7, v) : 0.08 + 0.5 * smoothstep(0.05, 0.6, v);
  const Lit lit = light_height(height, x, y, relief, {-0.5, -0.8, 0.7}, 40);
  s += 0.5 * lit.specular;
  return clamp01(s);
}

Mask drop_shadow(const Mask& cover, int dx, int dy, int softness) {
  return blur(shifted(cover, dx, dy), softness, 2);
}

}  // namespace pictures

namespace pictures {
int text_width(const std::string& text, const TextStyle& style) { return text_mask(text, style, 0).w; }
}  // namespace pictures
