// PNG files with libpng: paletted pictures in their own palette and plain colour sheets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pictures {

// `pixels` are palette indices; `palette` has 256 entries of 6-bit red, green, blue.
void write_png_indexed(const std::string& path, int width, int height, const std::vector<std::uint8_t>& pixels,
                       const std::uint8_t* palette);

// `rgb` is 3 bytes a pixel, 8 bits a component.
void write_png_rgb(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb);

}  // namespace pictures
