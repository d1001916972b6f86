/*
 * Moves whole pictures between packed RGB bytes and files through libpng's simplified interface,
 * and reports a failure as false with the path and the reason in error.
 */
#include "host/png.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace host {

bool write_png(const std::string& path, const std::vector<std::uint8_t>& rgb, ImageSize size, std::string& error) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(size.width);
  image.height = static_cast<png_uint_32>(size.height);
  image.format = PNG_FORMAT_RGB;
  // A row stride of 0 tells libpng that the rows are packed, so rgb must hold width * height * 3
  // bytes.
  const bool ok = png_image_write_to_stdio(&image, f, 0, rgb.data(), 0, nullptr) != 0;
  if (!ok) error = path + ": " + image.message;
  png_image_free(&image);
  // Closing flushes what is still buffered, so a full disk may show only here; an earlier libpng
  // error keeps its own message.
  if (std::fclose(f) != 0 && ok) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  return ok;
}

bool read_png(const std::string& path, std::vector<std::uint8_t>& rgb, ImageSize& size, std::string& error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    error = path + ": " + image.message;
    return false;
  }
  // Set before PNG_IMAGE_SIZE, which works out the byte count from it.
  image.format = PNG_FORMAT_RGB;
  rgb.assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    error = path + ": " + image.message;
    png_image_free(&image);
    return false;
  }
  size = ImageSize{static_cast<int>(image.width), static_cast<int>(image.height)};
  return true;
}

}  // namespace host
