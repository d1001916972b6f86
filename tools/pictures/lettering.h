// Lettering effects on a picture-sized canvas: text placed by its centre, bevelled into a height field,
// lit as metal, with outlines and drop shadows built from the same coverage.
#pragma once

#include <string>

#include "canvas.h"
#include "text.h"

namespace pictures {

// The coverage of `text` on a w x h canvas, centred on (cx, cy).
Mask place_text(int w, int h, const std::string& text, const TextStyle& style, int cx, int cy);

// A rounded bevel: the coverage blurred inside the letters, 0 outside.
Mask bevel_height(const Mask& cover, int radius);

// The shade (0 dark to 1 bright) of bevelled metal at (x, y), lit from the upper left.
double metal_shade(const Mask& height, int x, int y, double relief);

// Polished metal: the normal picks a stripe of a bright sky over a dark ground, as chrome lettering did.
double chrome_shade(const Mask& height, int x, int y, double relief);

// The drop shadow's darkness (0 none to 1 full) at (x, y), for letters lit from the upper left.
Mask drop_shadow(const Mask& cover, int dx, int dy, int softness);

}  // namespace pictures
