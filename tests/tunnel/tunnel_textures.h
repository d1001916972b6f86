// Made-up images for the tunnel scene's tests: a tunnel image in which nearby offsets differ, held twice
// in a row as the loader holds it, and three square textures of one value each (11, 22, 33) so that a
// pixel of the square tells which texture was drawn.
#pragma once

#include <cstdint>
#include <vector>

#include "state/images.h"

namespace tunnel_testing {

// Texel at offset o of the single tunnel image.
inline std::uint8_t tunnel_texel(std::uint32_t offset) {
  return static_cast<std::uint8_t>((offset * 2654435761u) >> 24);
}

constexpr std::uint8_t kSquareValue[4] = {0, 11, 22, 33};

struct SceneImages {
  std::vector<std::uint8_t> tunnel = std::vector<std::uint8_t>(131'072);
  std::vector<std::uint8_t> square[3];

  SceneImages() {
    for (std::uint32_t o = 0; o < 131'072; ++o) tunnel[o] = tunnel_texel(o & 0xFFFF);
    for (int n = 0; n < 3; ++n) square[n].assign(65'536, kSquareValue[n + 1]);
    show::tunnel_texture = tunnel.data();
    show::square_texture_1 = square[0].data();
    show::square_texture_2 = square[1].data();
    show::square_texture_3 = square[2].data();
  }
  ~SceneImages() {
    show::tunnel_texture = show::square_texture_1 = show::square_texture_2 = show::square_texture_3 = nullptr;
  }
  SceneImages(const SceneImages&) = delete;
  SceneImages& operator=(const SceneImages&) = delete;
};

}  // namespace tunnel_testing
