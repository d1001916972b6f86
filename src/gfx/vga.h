// The VGA services the show programs directly: the two video modes, through the video BIOS.
#pragma once

#include "pc/pc.h"

namespace gfx {

// Interrupt 10h, function 00h, mode 13h: 320 x 200, 256 colours.
inline void set_graphics_mode() { pc::set_video_mode(pc::kMode13h); }
// Interrupt 10h, function 00h, mode 03h: 80 x 25 colour text, screen cleared.
inline void set_text_mode() { pc::set_video_mode(pc::kModeText); }

}  // namespace gfx
