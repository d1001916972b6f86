/*
 * Turns display operations into port writes and bus transfers on the emulated VGA. Frames go
 * through the bus and palettes through the DAC ports, while back_buffer is plain memory, seen only
 * once copied. A fade keeps its progress in the caller's pair, one step a call.
 */
#include "gfx/display.h"

#include <array>
#include <cstring>

#include "pc/pc.h"

namespace gfx {

std::uint8_t back_buffer[kFrameBytes] = {};

namespace {

void load_dac(const std::uint8_t* palette) {
  // The DAC moves its index on after every three bytes, so a single 0 serves all 256 colours.
  pc::outp(pc::port::dac_write_index, 0);
  pc::outp_dac_data(palette, kPaletteBytes);
}

constexpr std::uint8_t kRetraceBit = 0x08;

}  // namespace

void copy_to_screen(const std::uint8_t* frame) { pc::vram_copy(frame); }

void wait_vretrace(RetraceWait form) {
  // Without this loop, a second call within the same retrace would return at once.
  if (form == RetraceWait::new_retrace)
    while (pc::inp(pc::port::input_status_1) & kRetraceBit) {
    }
  while (!(pc::inp(pc::port::input_status_1) & kRetraceBit)) {
  }
}

void set_palette(const std::uint8_t* palette) { load_dac(palette); }

// With values of 0 to 63 and steps of 1 to 63 no sum or difference here wraps in an int.
void fade_palette_up(PalettePair& pair, std::uint8_t step) {
  for (int i = 0; i < kPaletteBytes; ++i) {
    const int v = pair.work_palette[i] + step;
    // From 60 with step 5 and target 63, 65 is not below 63, so the entry lands on 63.
    pair.work_palette[i] = v < pair.target_palette[i] ? static_cast<std::uint8_t>(v) : pair.target_palette[i];
  }
  pc::disable_interrupts();
  load_dac(pair.work_palette);
  pc::enable_interrupts();
}

void fade_palette_down(PalettePair& pair, std::uint8_t step) {
  for (int i = 0; i < kPaletteBytes; ++i) {
    int v = pair.work_palette[i] - step;
    if (v < 0) v = 0;
    // From 3 with step 5 and target 0, the entry ends at 0.
    pair.work_palette[i] = v > pair.target_palette[i] ? static_cast<std::uint8_t>(v) : pair.target_palette[i];
  }
  pc::disable_interrupts();
  load_dac(pair.work_palette);
  pc::enable_interrupts();
}

void clear_screen() { pc::vram_fill(0); }

void clear_back_buffer() { std::memset(back_buffer, 0, sizeof back_buffer); }

void set_dac_white() {
  static const auto white = [] {
    std::array<std::uint8_t, kPaletteBytes> p;
    p.fill(63);
    return p;
  }();
  pc::outp(pc::port::dac_write_index, 0);
  pc::outp_dac_data(white.data(), white.size());
}

}  // namespace gfx
