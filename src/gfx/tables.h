// The lookup tables built once at start, before the music: scaled cosine and sine, and the tunnel map.
#pragma once

#include <cstdint>

namespace gfx {

extern std::int16_t cos_table[256];
extern std::int16_t sin_table[256];
extern std::uint16_t tunnel_map[64'000];

// tunnel_map first, then sin_table and cos_table.
void build_lookup_tables();
// How many times the tables have been built: what a kernel derives from them once is stale when this moves.
extern std::uint32_t lookup_tables_built;

}  // namespace gfx
