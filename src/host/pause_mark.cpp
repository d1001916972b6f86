/*
 * Stamps a small text box into a copy of a displayed frame. with_pause_mark first settles two
 * palette indices, ink and paper, then walks the box that pause_mark_box gives and writes one or
 * the other into each of its pixels. The frame passed in is only read.
 */
#include "host/pause_mark.h"

#include <array>

namespace host {
namespace {

// "Paused" in a 5 x 7 font: each glyph's rows, the high bit of five on the left.
constexpr std::array<std::array<std::uint8_t, 7>, 6> kGlyphs = {{
    {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10},  // P
    {0x00, 0x00, 0x0E, 0x01, 0x0F, 0x11, 0x0F},  // a
    {0x00, 0x00, 0x11, 0x11, 0x11, 0x13, 0x0D},  // u
    {0x00, 0x00, 0x0F, 0x10, 0x0E, 0x01, 0x1E},  // s
    {0x00, 0x00, 0x0E, 0x11, 0x1F, 0x10, 0x0E},  // e
    {0x01, 0x01, 0x0D, 0x13, 0x11, 0x11, 0x0F},  // d
}};
constexpr int kPad = 3;
constexpr int kAdvance = 6;  // a glyph and a column of space

int brightness(const std::uint8_t* dac, int index) { return dac[3 * index] + dac[3 * index + 1] + dac[3 * index + 2]; }

}  // namespace

MarkBox pause_mark_box() {
  // The last glyph needs no space after it: 6 + 6 * 6 - 1 = 41 wide and 13 high, so in a 320-pixel
  // row the box starts at x = 275.
  const int w = 2 * kPad + static_cast<int>(kGlyphs.size()) * kAdvance - 1;
  const int h = 2 * kPad + 7;
  return {pc::kScreenWidth - w - 4, 4, w, h};
}

pc::DisplayedFrame with_pause_mark(const pc::DisplayedFrame& frame) {
  pc::DisplayedFrame marked = frame;
  std::array<bool, 256> used{};
  for (const std::uint8_t p : frame.vram) used[p] = true;
  int ink = -1, paper = -1;
  // The highest free index becomes ink, the next one paper. With a single free index paper stays
  // -1, and the fallback below replaces ink too.
  for (int i = 255; i >= 0 && (ink < 0 || paper < 0); --i) {
    if (used[static_cast<std::size_t>(i)]) continue;
    (ink < 0 ? ink : paper) = i;
  }
  if (paper >= 0) {
    for (int c = 0; c < 3; ++c) {
      marked.dac[static_cast<std::size_t>(3 * ink + c)] = 63;
      marked.dac[static_cast<std::size_t>(3 * paper + c)] = 0;
    }
  } else {
    ink = paper = frame.vram[0];
    for (int i = 0; i < 256; ++i) {
      if (!used[static_cast<std::size_t>(i)]) continue;
      if (brightness(frame.dac.data(), i) > brightness(frame.dac.data(), ink)) ink = i;
      if (brightness(frame.dac.data(), i) < brightness(frame.dac.data(), paper)) paper = i;
    }
  }
  const MarkBox box = pause_mark_box();
  for (int y = 0; y < box.h; ++y)
    for (int x = 0; x < box.w; ++x) {
      const int gx = x - kPad, gy = y - kPad;
      // Negative gx is caught first because division rounds toward zero: -1 / 6 would be 0, the
      // first glyph. At x = 10, gx = 7 gives glyph 1, column 1.
      const int glyph = gx >= 0 ? gx / kAdvance : -1;
      const int column = gx >= 0 ? gx % kAdvance : -1;
      const bool lit = gy >= 0 && gy < 7 && glyph >= 0 && glyph < static_cast<int>(kGlyphs.size()) && column < 5 &&
                       (kGlyphs[static_cast<std::size_t>(glyph)][static_cast<std::size_t>(gy)] >> (4 - column) & 1);
      marked.vram[static_cast<std::size_t>((box.y + y) * pc::kScreenWidth + box.x + x)] =
          static_cast<std::uint8_t>(lit ? ink : paper);
    }
  return marked;
}

}  // namespace host
