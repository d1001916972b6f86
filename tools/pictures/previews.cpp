// Previews: the show's pixels are taller than wide (320 x 200 fills a 4:3 screen), so every preview is
// stretched by 2 across and 2.4 down, which turns a Frame into 640 x 480.
#include <algorithm>
#include <filesystem>

#include "pictures.h"
#include "png_writer.h"
#include "text.h"

namespace pictures {

namespace {

constexpr double kAspect = 1.2;  // a mode 13h pixel is 1.2 times as tall as it is wide

std::vector<std::uint8_t> stretched(const Picture& p, int w, int h) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(w * h));
  for (int y = 0; y < h; ++y) {
    const int sy = y * p.height / h;
    for (int x = 0; x < w; ++x) out[static_cast<std::size_t>(y * w + x)] = p.pixels[static_cast<std::size_t>(sy * p.width + x * p.width / w)];
  }
  return out;
}

// The contact sheet: a grid of cells, each picture fitted into its cell at the screen's shape with its
// name beneath.
void write_contact_sheet(const std::vector<PictureFile>& files, const std::string& path) {
  constexpr int cell_w = 320, cell_h = 240, caption = 18, gap = 8, columns = 6;
  std::vector<const Picture*> all;
  for (const PictureFile& f : files)
    for (const Picture& p : f.pictures) all.push_back(&p);
  const int rows = (static_cast<int>(all.size()) + columns - 1) / columns;
  const int sheet_w = gap + columns * (cell_w + gap);
  const int sheet_h = gap + rows * (cell_h + caption + gap);
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(sheet_w * sheet_h * 3), 40);
  TextStyle label{Face::sans, 11};
  for (std::size_t n = 0; n < all.size(); ++n) {
    const Picture& p = *all[n];
    const int cx = gap + static_cast<int>(n % columns) * (cell_w + gap);
    const int cy = gap + static_cast<int>(n / columns) * (cell_h + caption + gap);
    const double scale = std::min(static_cast<double>(cell_w) / p.width, cell_h / (p.height * kAspect));
    const int w = static_cast<int>(p.width * scale), h = static_cast<int>(p.height * kAspect * scale);
    const std::vector<std::uint8_t> img = stretched(p, w, h);
    const int ox = cx + (cell_w - w) / 2, oy = cy + (cell_h - h) / 2;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int i = img[static_cast<std::size_t>(y * w + x)];
        std::uint8_t* px = &rgb[static_cast<std::size_t>(((oy + y) * sheet_w + ox + x) * 3)];
        for (int c = 0; c < 3; ++c) px[c] = static_cast<std::uint8_t>(p.palette[i * 3 + c] * 255 / 63);
      }
    const Mask text = text_mask(p.name, label, 0);
    const int tx = cx + (cell_w - text.w) / 2, ty = cy + cell_h + 2;
    for (int y = 0; y < text.h; ++y)
      for (int x = 0; x < text.w; ++x) {
        if (tx + x < 0 || tx + x >= sheet_w || ty + y >= sheet_h) continue;
        std::uint8_t* px = &rgb[static_cast<std::size_t>(((ty + y) * sheet_w + tx + x) * 3)];
        for (int c = 0; c < 3; ++c) px[c] = static_cast<std::uint8_t>(40 + text.at(x, y) * 180);
      }
  }
  write_png_rgb(path, sheet_w, sheet_h, rgb);
}

}  // namespace

void write_previews(const std::vector<PictureFile>& files, const std::string& dir) {
  std::filesystem::create_directories(dir);
  for (const PictureFile& f : files)
    for (const Picture& p : f.pictures) {
      const int w = p.width * 2, h = static_cast<int>(p.height * 2 * kAspect);
      write_png_indexed(dir + "/" + p.name + ".png", w, h, stretched(p, w, h), p.palette);
    }
  write_contact_sheet(files, dir + "/contact-sheet.png");
}

}  // namespace pictures
