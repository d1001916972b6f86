#include "scenes/triangle_filler.h"

#include <utility>

#include "gfx/display.h"

namespace scenes {

TexVertex tri_vertices[3];
EdgeEntry short_side_edges[kEdgeRows];
EdgeEntry long_side_edges[kEdgeRows];

namespace {

constexpr int kRowBytes = gfx::kScreenWidth;  // the back buffer is screen-shaped

// y is compared as a signed 16-bit value; equal rows keep their order.
void order_by_row(TexVertex& first, TexVertex& second) {
  if (static_cast<std::int16_t>(first.y) > static_cast<std::int16_t>(second.y)) std::swap(first, second);
}

// The fields are read as unsigned 16-bit numbers and subtracted in 32 bits; for the non-negative
// coordinates in use that is the signed difference. Division truncates toward zero, so a walked value
// never passes the far end's.
std::int32_t edge_step(std::uint16_t from, std::uint16_t to, std::int32_t rows) {
  return (static_cast<std::int32_t>(to) - static_cast<std::int32_t>(from)) * 256 / rows;
}

// Writes rows a.y to b.y - 1 of the table (the far end's own row is left to the next edge, or undrawn);
// an edge within one row writes nothing.
void walk_edge(const TexVertex& a, const TexVertex& b, EdgeEntry* table) {
  const std::int32_t top = static_cast<std::int16_t>(a.y);
  const std::int32_t rows = static_cast<std::int16_t>(b.y) - top;
  if (rows == 0) return;
  const std::int32_t dx = edge_step(a.x, b.x, rows);
  const std::int32_t du = edge_step(a.u, b.u, rows);
  const std::int32_t dv = edge_step(a.v, b.v, rows);
  std::int32_t x = static_cast<std::int32_t>(a.x) * 256;
  std::int32_t u = static_cast<std::int32_t>(a.u) * 256;
  std::int32_t v = static_cast<std::int32_t>(a.v) * 256;
  for (std::int32_t r = top; r < top + rows; ++r) {
    // Arithmetic shifts: the integer part toward minus infinity.
    table[r] = {static_cast<std::uint16_t>(x >> 8), static_cast<std::uint16_t>(u >> 8),
                static_cast<std::uint16_t>(v >> 8)};
    x += dx;
    u += du;
    v += dv;
  }
}

}  // namespace

void scan_triangle_edges() {
  order_by_row(tri_vertices[0], tri_vertices[1]);
  order_by_row(tri_vertices[0], tri_vertices[2]);
  order_by_row(tri_vertices[1], tri_vertices[2]);
  walk_edge(tri_vertices[0], tri_vertices[1], short_side_edges);
  walk_edge(tri_vertices[1], tri_vertices[2], short_side_edges);
  walk_edge(tri_vertices[0], tri_vertices[2], long_side_edges);
}

// Each span covers columns left.x to right.x - 1: the right end is left to the neighbour, so two triangles
// that share an edge do not both draw it. A span whose ends coincide still draws its one pixel, with the
// short side's texel (the sides are exchanged only when the short side lies strictly to the right).
void fill_textured_triangle(const std::uint8_t* texture) {
  const std::int32_t top = static_cast<std::int16_t>(tri_vertices[0].y);
  const std::int32_t bottom = static_cast<std::int16_t>(tri_vertices[2].y);
  for (std::int32_t r = top; r < bottom; ++r) {
    const EdgeEntry* left = &short_side_edges[r];
    const EdgeEntry* right = &long_side_edges[r];
    if (left->x > right->x) std::swap(left, right);  // unsigned 16-bit comparison
    std::int32_t w = static_cast<std::int32_t>(right->x) - static_cast<std::int32_t>(left->x);
    if (w == 0) w = 1;
    const std::int32_t du = (static_cast<std::int32_t>(right->u) - static_cast<std::int32_t>(left->u)) * 256 / w;
    const std::int32_t dv = (static_cast<std::int32_t>(right->v) - static_cast<std::int32_t>(left->v)) * 256 / w;
    std::int32_t u = static_cast<std::int32_t>(left->u) * 256;
    std::int32_t v = static_cast<std::int32_t>(left->v) * 256;
    std::uint8_t* pixel = gfx::back_buffer + r * kRowBytes + left->x;
    // Per pixel: one fetch, one test, a store when the texel is not 0 (transparent), two additions. The
    // integer parts are taken modulo 256, so the lookup never leaves the texture.
    for (std::int32_t k = 0; k < w; ++k) {
      const std::uint8_t texel = texture[((v >> 8) & 0xFF) << 8 | ((u >> 8) & 0xFF)];
      if (texel != 0) pixel[k] = texel;
      u += du;
      v += dv;
    }
  }
}

}  // namespace scenes
