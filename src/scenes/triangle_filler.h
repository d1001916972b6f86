// The textured triangle filler of the tunnel scene: a triangle drawn into back_buffer with a 256 x 256
// texture mapped on linearly (no perspective), texel 0 transparent. A first pass walks the three edges and
// records each screen row's two crossings; a second pass fills each row between them. All interpolation is
// fixed point with 8 fraction bits.
//
// For each triangle: fill tri_vertices, call scan_triangle_edges, then fill_textured_triangle.
// Nothing is clipped or checked. The caller keeps every vertex inside the Frame (x 0 to 319, y 0 to 199),
// gives the triangle at least one row, and keeps u and v within 0 to 255.
#pragma once

#include <cstdint>

#include "gfx/display.h"

namespace scenes {

// One corner: screen column, texture column, screen row, texture row, in this order.
struct TexVertex {
  std::uint16_t x = 0;
  std::uint16_t u = 0;
  std::uint16_t y = 0;
  std::uint16_t v = 0;
};

// Where one side of the triangle crosses one screen row, and with which texture coordinates.
struct EdgeEntry {
  std::uint16_t x = 0;
  std::uint16_t u = 0;
  std::uint16_t v = 0;
};

constexpr int kEdgeRows = gfx::kScreenHeight;

// Filled by the caller; scan_triangle_edges sorts it in place into top, middle, bottom.
extern TexVertex tri_vertices[3];
// Per screen row: the crossing of the path top -> middle -> bottom, and of the edge top -> bottom. Only
// the rows of the last scanned triangle are current.
extern EdgeEntry short_side_edges[kEdgeRows];
extern EdgeEntry long_side_edges[kEdgeRows];

void scan_triangle_edges();
// texture: 65,536 bytes, the texel at column u and row v at offset v * 256 + u.
void fill_textured_triangle(const std::uint8_t* texture);

}  // namespace scenes
