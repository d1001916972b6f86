// Lettering with FreeType and the DejaVu fonts: a line of text drawn at four times its size into a
// coverage mask and averaged down, so the edges are anti-aliased the same way on every run.
#pragma once

#include <string>

#include "canvas.h"

namespace pictures {

enum class Face { sans_bold, sans, serif_bold, serif, mono_bold };

struct TextStyle {
  Face face = Face::sans_bold;
  double size = 24;      // em height in pixels of the picture
  double tracking = 0;   // extra pixels between letters
  double slant = 0;      // horizontal shear: 0.2 leans the letters right
  double stretch = 1.0;  // horizontal scale
};

// The text's coverage (0 to 1) in a mask that fits its ink with `margin` empty pixels all round.
Mask text_mask(const std::string& utf8, const TextStyle& style, int margin);

// Pastes `m` into `dst` (by maximum) so that m's centre lands on (cx, cy).
void stamp_centered(Mask& dst, const Mask& m, int cx, int cy);

}  // namespace pictures
