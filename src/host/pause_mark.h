// The mark a paused show wears on screen: "Paused" in a small box at the picture's top right, drawn by
// the host on a copy of the frame it shows. The frame the machine latched (and every screenshot and
// recording of it) keeps the show's own pixels.
#pragma once

#include "pc/machine.h"

namespace host {

// The frame as the screen shows it while paused. The mark takes two palette entries that the picture does
// not use (so that its colours do not change the picture's), white text on black; in a picture that
// uses all 256, the picture's darkest and brightest colours.
pc::DisplayedFrame with_pause_mark(const pc::DisplayedFrame& frame);

// Where the mark is: its box in the 320 x 200 frame.
struct MarkBox {
  int x, y, w, h;
};
MarkBox pause_mark_box();

}  // namespace host
