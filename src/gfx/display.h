// The display and palette operations, one shared set. Each scene gets its own behaviour by what it passes:
// its palette pair, its source, and the form of its retrace wait.
#pragma once

#include <cstdint>

#include "pc/machine.h"

namespace gfx {

// The screen's geometry for the show, from the machine's mode 13h (one byte a pixel, rows one after another).
constexpr int kScreenWidth = pc::kScreenWidth;
constexpr int kScreenHeight = pc::kScreenHeight;
constexpr int kFrameBytes = static_cast<int>(pc::kFrameBytes);
constexpr int kPaletteBytes = 768;

// The off-screen drawing surface of the tunnel and the fire scenes. All 0 at program start.
extern std::uint8_t back_buffer[kFrameBytes];

// A fading scene's pair: what the DAC shows after each step, and where the fade is going.
struct PalettePair {
  std::uint8_t work_palette[kPaletteBytes] = {};
  std::uint8_t target_palette[kPaletteBytes] = {};
};

enum class RetraceWait {
  plain,        // returns once the retrace bit is 1 (at once if a retrace is in progress)
  new_retrace,  // waits for the bit to be 0, then 1: returns only at the start of a new retrace
};

// A Frame to video memory, all 64,000 bytes through the bus. Does not wait.
void copy_to_screen(const std::uint8_t* frame);
void wait_vretrace(RetraceWait form = RetraceWait::plain);
// Index 0, then the 768 bytes of the palette. Interrupts stay enabled.
void set_palette(const std::uint8_t* palette);
// One fade step of the pair toward its target, then all of work_palette into the DAC with interrupts
// masked.
void fade_palette_up(PalettePair& pair, std::uint8_t step);
void fade_palette_down(PalettePair& pair, std::uint8_t step);

// Video memory to 0 (all 64,000 bytes).
void clear_screen();
// back_buffer to 0.
void clear_back_buffer();
// The direct white write: index 0, then 768 bytes of 63. Interrupts stay enabled.
void set_dac_white();

}  // namespace gfx
