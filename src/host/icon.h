// The program's icon, drawn by code: a rounded square of night sky with the tunnel in it, rings of
// checkered tiles receding to a glow, in the show's fire colours. The same drawing is the desktop's icon
// files (tools/icon) and the window's own icon.
#pragma once

#include <cstdint>
#include <vector>

namespace host {

// size x size pixels, RGBA with straight (not premultiplied) alpha, rows from the top; each pixel
// supersampled 4 x 4 so the edges are smooth at every size.
std::vector<std::uint8_t> draw_icon(int size);

// The colour the drawing has at (u, v) of the unit square (y down): the picture before pixels.
struct IconColour {
  double r = 0, g = 0, b = 0, a = 0;
};
IconColour icon_colour_at(double u, double v);

}  // namespace host
