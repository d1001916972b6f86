// The fire of scene 6: a field of heat values seeded along its bottom row and averaged upward each frame.
#include <cstring>

#include "gfx/display.h"
#include "scenes/scene6.h"

namespace scenes {

namespace {
constexpr int kSeedsPerFrame = 6;
constexpr int kFirstRisingRow = 31;  // rows 0 to 30 are never written and stay 0
constexpr int kFirstShownRow = 30;
constexpr int kLastShownRow = 95;
constexpr int kScreenTop = 60;
using gfx::kScreenWidth;
}  // namespace

// A linear congruential step, 129 x S + 0x361962E9 modulo 2^32 (unsigned arithmetic wraps), and the high
// half of the new state, whose bits are the better mixed, reduced modulo n.
std::uint16_t random_below(std::uint16_t n) {
  std::uint32_t& s = scene6_state.random_state;
  s = 129u * s + 907'633'385u;
  return static_cast<std::uint16_t>((s >> 16) % n);
}

void fire_step() {
  std::uint8_t* field = scene6_state.fire_field;

  // Seeds: two cells of the bottom row at a time, columns 5 + a and 6 + a, heat 70 to 149. A later seed of
  // the same frame overwrites an earlier one; the row is never cleared, so old seeds keep burning.
  std::uint8_t* bottom = field + (kFireRows - 1) * kFireColumns;
  for (int i = 0; i < kSeedsPerFrame; ++i) {
    const int a = random_below(150);
    const int b = random_below(80);
    bottom[5 + a] = bottom[6 + a] = static_cast<std::uint8_t>(70 + b);
  }

  // Rise: each cell of rows 31 to 98 takes the average of the cell below it, the one two below, and the
  // below cell's left and right neighbours, less one while it is above 0. Walking the source cells in
  // increasing order and writing each result one row up never reads a cell already rewritten, so this one
  // in-place pass sees the field as it stood after seeding. Neighbours run on across row ends (the field is
  // one run of bytes), as they always did; the sum of four bytes needs more than 8 bits.
  const int first = (kFirstRisingRow + 1) * kFireColumns;
  const int end = kFireRows * kFireColumns;
  for (int i = first; i < end; ++i) {
    int h = (field[i] + field[i + kFireColumns] + field[i - 1] + field[i + 1]) / 4;
    if (h > 0) --h;
    field[i - kFireColumns] = static_cast<std::uint8_t>(h);
  }

  // Draw: field rows 30 to 95, each cell a 2 x 2 block of its heat as the palette index.
  for (int r = kFirstShownRow; r <= kLastShownRow; ++r) {
    std::uint8_t* top = gfx::back_buffer + (kScreenTop + 2 * (r - kFirstShownRow)) * kScreenWidth;
    const std::uint8_t* cells = field + r * kFireColumns;
    for (int c = 0; c < kFireColumns; ++c) top[2 * c] = top[2 * c + 1] = cells[c];
    std::memcpy(top + kScreenWidth, top, kScreenWidth);
  }
}

}  // namespace scenes
