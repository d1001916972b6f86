// Chosen frames as PNG pictures (libpng): 8-bit RGB, no interlace, no time stamp, so that two runs give
// the same files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/image.h"

namespace host {

bool write_png(const std::string& path, const std::vector<std::uint8_t>& rgb, ImageSize size, std::string& error);

// Reads an 8-bit RGB PNG back (for tests and for comparing pictures). False if it is not one.
bool read_png(const std::string& path, std::vector<std::uint8_t>& rgb, ImageSize& size, std::string& error);

}  // namespace host
