// A full-screen picture in the making: 320 x 200 indices, and helpers shared by the scene drawers.
#pragma once

#include <string>

#include "canvas.h"
#include "pictures.h"

namespace pictures {

inline constexpr int kScreenW = 320, kScreenH = 200;

inline Picture make_picture(std::string name, int w, int h, const std::uint8_t* palette) {
  return Picture{std::move(name), w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w * h), 0), palette};
}

inline std::uint8_t& pixel(Picture& p, int x, int y) { return p.pixels[static_cast<std::size_t>(y * p.width + x)]; }

// The width of a text's ink, for laying out lines.
int text_width(const std::string& text, const struct TextStyle& style);

}  // namespace pictures
