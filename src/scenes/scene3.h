// Scene 3's module state and its per-frame operations, open to the tests and the benchmark: a textured
// tunnel that flows and turns behind a textured square spinning over the screen centre.
#pragma once

#include <cstdint>

#include "gfx/display.h"

namespace scenes {

struct ScreenPoint {
  std::int16_t x = 0;
  std::int16_t y = 0;
};

struct TexturePoint {
  std::uint16_t u = 0;
  std::uint16_t v = 0;
};

constexpr int kSquarePoints = 6;  // two triangles of three corners

struct Scene3State {
  std::uint16_t tunnel_scroll = 0;   // added to every tunnel_map entry, modulo 65536
  std::uint8_t square_angle = 0;     // an index into cos_table and sin_table
  int texture_frame = 0;             // an index into texture_sequence, 0 to 15
  gfx::PalettePair fade;             // the closing fade's pair
  ScreenPoint screen_points[kSquarePoints] = {};  // square_points turned by square_angle, this frame
};
extern Scene3State scene3_state;

// Which square texture (1 to 3) each texture_frame shows.
extern const std::uint8_t texture_sequence[16];
// The square with corners (+-60, +-60) as two triangles split along the diagonal (-60,-60)-(60,60), and
// the texture coordinates of the same six corners.
extern const ScreenPoint square_points[kSquarePoints];
extern const TexturePoint square_uv[kSquarePoints];

// Every pixel of back_buffer from the doubled tunnel_texture through tunnel_map and tunnel_scroll.
void draw_tunnel();
// square_points turned by square_angle about the screen centre (with a mirror in y) into screen_points.
void rotate_square();
// rotate_square, then both triangles into back_buffer with the texture that texture_frame names.
void draw_square();
// One triangle of the square: screen_points and square_uv from first to first + 2.
void draw_square_triangle(int first, const std::uint8_t* texture);
// The square texture numbered 1 to 3.
const std::uint8_t* square_texture(int number);

enum class Scene3Phase { main, closing_fade };
// One animation frame: move, draw, wait for the retrace, (fade,) show, step the texture loop. Returns
// false when ESC has been pressed and the scene must end at once.
bool animation_frame(Scene3Phase phase);

}  // namespace scenes
