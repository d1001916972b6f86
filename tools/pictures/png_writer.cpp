/*
 * Encodes 8-bit paletted or RGB pixels as PNG files. Both public functions pass their colour type
 * and row stride to one writer, which opens the file, writes header, optional palette and rows in
 * the order libpng requires, and turns failures into exceptions.
 */
#include "png_writer.h"

#include <png.h>

#include <cstdio>
#include <stdexcept>

namespace pictures {

namespace {

void write_png(const std::string& path, int width, int height, int color_type, const png_color* plte,
               const std::uint8_t* rows, std::size_t stride) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // With no error handler given, libpng reports an error by jumping back to this setjmp, which
  // then returns nonzero. The cleanup therefore serves both failed creation and errors in any
  // later call; png and info aren't changed after this point, so they are still valid here.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    throw std::runtime_error("libpng failed on " + path);
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, color_type,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // The palette must be set before png_write_info, which writes it out.
  if (plte) png_set_PLTE(png, info, plte, 256);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) png_write_row(png, rows + static_cast<std::size_t>(y) * stride);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may reach the disk only at fclose, so a full disk can first show here.
  if (std::fclose(f) != 0) throw std::runtime_error("cannot write " + path);
}

}  // namespace

void write_png_indexed(const std::string& path, int width, int height, const std::vector<std::uint8_t>& pixels,
                       const std::uint8_t* palette) {
  png_color plte[256];
  for (int i = 0; i < 256; ++i) {
    // 6-bit DAC levels to 8 bits: 63 becomes 255 and the steps stay even.
    plte[i].red = static_cast<png_byte>(palette[i * 3] * 255 / 63);
    plte[i].green = static_cast<png_byte>(palette[i * 3 + 1] * 255 / 63);
    plte[i].blue = static_cast<png_byte>(palette[i * 3 + 2] * 255 / 63);
  }
  write_png(path, width, height, PNG_COLOR_TYPE_PALETTE, plte, pixels.data(), static_cast<std::size_t>(width));
}

void write_png_rgb(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb) {
  write_png(path, width, height, PNG_COLOR_TYPE_RGB, nullptr, rgb.data(), static_cast<std::size_t>(width) * 3);
}

}  // namespace pictures
