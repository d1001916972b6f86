// What scene 3 draws each frame: the tunnel, then the square over it.
#include <bit>
#include <cstring>

#include "gfx/tables.h"
#include "scenes/scene3.h"
#include "scenes/triangle_filler.h"
#include "state/images.h"

namespace scenes {

const std::uint8_t texture_sequence[16] = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 2, 2, 2, 2};

const ScreenPoint square_points[kSquarePoints] = {{-60, -60}, {60, 60},  {-60, 60},
                                                   {-60, -60}, {60, -60}, {60, 60}};
const TexturePoint square_uv[kSquarePoints] = {{0, 0}, {255, 255}, {0, 255}, {0, 0}, {255, 0}, {255, 255}};

namespace {

// Sixteen texels go out as two 64-bit stores: byte stores, one a pixel, were what held the loop back. The
// scroll is folded into the base, so each texel is one load at base + map entry. Gathers were tried and
// were slower on the processors at hand.
void draw_tunnel_rows(const std::uint8_t* scrolled) {
  static_assert(gfx::kFrameBytes % 16 == 0);
  constexpr bool little = std::endian::native == std::endian::little;
  for (int i = 0; i < gfx::kFrameBytes; i += 16) {
    std::uint64_t first = 0, second = 0;
    for (int k = 0; k < 8; ++k) {
      const int shift = little ? 8 * k : 56 - 8 * k;
      first |= std::uint64_t{scrolled[gfx::tunnel_map[i + k]]} << shift;
      second |= std::uint64_t{scrolled[gfx::tunnel_map[i + 8 + k]]} << shift;
    }
    std::memcpy(gfx::back_buffer + i, &first, sizeof first);
    std::memcpy(gfx::back_buffer + i + 8, &second, sizeof second);
  }
}

}  // namespace

// tunnel_map gives each pixel a 16-bit texture offset (low byte: angle, high byte: depth); the scroll is
// added to it as one 16-bit number, so a carry out of the column moves the row and a carry out of the row
// is dropped. The texture block holds the image twice, so the unreduced sum (below 131,072) indexes it
// directly and the wrap costs no masking.
void draw_tunnel() {
  draw_tunnel_rows(show::tunnel_texture + scene3_state.tunnel_scroll);
}

// x' = (x c + y s) >> 8 + 160, y' = (x s - y c) >> 8 + 100, in 32 bits with arithmetic shifts. The y row
// is mirrored: at angle 0 a point (x, y) lands on (160 + x, 100 - y). For every angle the corners stay
// within x 74 to 245 and y 14 to 185.
void rotate_square() {
  const std::int32_t c = gfx::cos_table[scene3_state.square_angle];
  const std::int32_t s = gfx::sin_table[scene3_state.square_angle];
  for (int i = 0; i < kSquarePoints; ++i) {
    const std::int32_t x = square_points[i].x, y = square_points[i].y;
    scene3_state.screen_points[i] = {static_cast<std::int16_t>(((x * c + y * s) >> 8) + 160),
                                     static_cast<std::int16_t>(((x * s - y * c) >> 8) + 100)};
  }
}

void draw_square_triangle(int first, const std::uint8_t* texture) {
  for (int k = 0; k < 3; ++k) {
    const ScreenPoint& p = scene3_state.screen_points[first + k];
    const TexturePoint& t = square_uv[first + k];
    tri_vertices[k] = {static_cast<std::uint16_t>(p.x), t.u, static_cast<std::uint16_t>(p.y), t.v};
  }
  scan_triangle_edges();
  fill_textured_triangle(texture);
}

void draw_square() {
  rotate_square();
  const std::uint8_t* texture = square_texture(texture_sequence[scene3_state.texture_frame]);
  draw_square_triangle(0, texture);
  draw_square_triangle(3, texture);
}

const std::uint8_t* square_texture(int number) {
  switch (number) {
    case 1: return show::square_texture_1;
    case 2: return show::square_texture_2;
    default: return show::square_texture_3;
  }
}

}  // namespace scenes
