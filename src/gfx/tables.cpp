#include "gfx/tables.h"

#include <cmath>

namespace gfx {

std::int16_t cos_table[256];
std::int16_t sin_table[256];
std::uint16_t tunnel_map[64'000];

namespace {

void build_tunnel_map() {
  int i = 0;
  for (int row = 0; row < 200; ++row) {
    const int y = row - 100;
    for (int column = 0; column < 320; ++column, ++i) {
      // No column is x = 0: the two middle columns are -1 and 1, so the centre falls between them.
      const int x = column < 158 ? column - 158 : column - 157;
      const int d = static_cast<int>(std::floor(2000.0 / std::sqrt(static_cast<double>(x * x + y * y))));
      // Truncated toward zero, so the wedge of A = 0 around y = 0 is twice as wide as the others.
      const int a = static_cast<int>(41.0 * std::atan(static_cast<double>(y) / static_cast<double>(x)));
      const int a_mod = ((a % 256) + 256) % 256;
      // The right half is turned by 127 steps (not 128), and L is added, not or-ed: where A < 0 on the
      // right, L reaches 320 and above and carries into the high byte. A period quirk, kept.
      const int l = x < 0 ? a_mod : a_mod + 127;
      const int h = ((-d) % 256 + 256) % 256;
      tunnel_map[i] = static_cast<std::uint16_t>((l + 256 * h) % 65536);
    }
  }
}

void build_trig_tables() {
  for (int j = 0; j < 256; ++j) {
    // 3.14, not pi: the 256 steps fall about 0.003 radian short of a full turn. Floor, not truncation.
    const double t = (j * 3.14) * 0.0078125;
    sin_table[j] = static_cast<std::int16_t>(std::floor(256.0 * std::sin(t)));
    cos_table[j] = static_cast<std::int16_t>(std::floor(256.0 * std::cos(t)));
  }
}

}  // namespace

std::uint32_t lookup_tables_built = 0;

void build_lookup_tables() {
  build_tunnel_map();
  build_trig_tables();
  ++lookup_tables_built;
}

}  // namespace gfx
