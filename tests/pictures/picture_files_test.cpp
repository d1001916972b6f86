// The seven scene files as the picture generator writes them: their layout sizes, the same bytes on every
// run, transparent surrounds where a scene draws an image over something else, a tunnel wall without a
// seam, flip-book loops that close, and every picture inside the entries its palette gives to pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "pictures/pictures.h"
#include "scenes/palettes.h"
#include "state/data_files.h"
#include "support/temp_dir.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One image as it lies in its file.
struct Slot {
  const char* name;
  int file;  // 0 for "tonvex.001"
  std::size_t offset;
  int w, h;
  const std::uint8_t* palette;
  int lo, hi;  // the entries the palette gives to pictures
};

std::vector<Slot> layout() {
  using namespace scenes;
  std::vector<Slot> s = {
      {"scene1_image_1", 0, 0, 320, 200, scene1_palette_1, 1, 254},
      {"scene1_image_2", 0, 64000, 320, 200, scene1_palette_2, 1, 254},
      {"scene2_image_1", 1, 0, 320, 200, scene2_palette_1, 16, 157},  // the shaded ramps
      {"scene2_image_2", 1, 64000, 320, 200, scene2_palette_2, 16, 63},  // dark blue to white
      {"square_texture_1", 2, 0, 256, 256, scene3_palette, 0, 153},
      {"square_texture_2", 2, 65536, 256, 256, scene3_palette, 0, 153},
      {"square_texture_3", 2, 131072, 256, 256, scene3_palette, 0, 153},
      {"tunnel_texture", 2, 196608, 256, 256, scene3_palette, 0, 95},  // dark red to yellow
      {"scene4_image", 3, 0, 320, 200, scene4_palette, 16, 254},      // the warm ramp
      {"scene6_picture", 5, 156000, 320, 200, scene6_palette, 128, 191},  // oranges and greys
      {"header_image", 5, 220000, 320, 60, fire_palette, 0, 255},
      {"scene7_image_1", 6, 0, 320, 200, scene7_palette_1, 19, 191},
      {"scene7_image_2", 6, 64000, 320, 200, scene7_palette_2, 16, 63},
      {"scene7_image_3", 6, 128000, 320, 200, scene7_palette_3, 16, 143},
  };
  for (int i = 0; i < 16; ++i)
    s.push_back({"scene5_images", 4, static_cast<std::size_t>(i) * 64000, 320, 200, scene5_palette, 16, 223});
  for (int i = 0; i < 6; ++i) s.push_back({"sprite_images", 5, static_cast<std::size_t>(i) * 10000, 100, 100, fire_palette, 0, 255});
  for (int i = 0; i < 6; ++i)
    s.push_back({"banner_images", 5, 60000 + static_cast<std::size_t>(i) * 16000, 320, 50, fire_palette, 0, 255});
  return s;
}

double lum(const Slot& s, std::uint8_t i) {
  return 0.299 * s.palette[i * 3] + 0.587 * s.palette[i * 3 + 1] + 0.114 * s.palette[i * 3 + 2];
}

// Mean brightness difference between two images of one palette.
double difference(const Slot& s, const Bytes& a, const Bytes& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += std::abs(lum(s, a[i]) - lum(s, b[i]));
  return sum / static_cast<double>(a.size());
}

class PictureFiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testing_support::TempDir;
    pictures::write_picture_files(dir_->path());
    for (const show::DataFile& f : show::kDataFiles) files_.push_back(read_file(dir_->file(f.name)));
  }
  static void TearDownTestSuite() {
    delete dir_;
    files_.clear();
  }
  static Bytes image(const Slot& s) {
    const Bytes& f = files_[static_cast<std::size_t>(s.file)];
    const auto begin = f.begin() + static_cast<std::ptrdiff_t>(s.offset);
    return Bytes(begin, begin + s.w * s.h);
  }
  static testing_support::TempDir* dir_;
  static std::vector<Bytes> files_;
};

testing_support::TempDir* PictureFiles::dir_ = nullptr;
std::vector<Bytes> PictureFiles::files_;

TEST_F(PictureFiles, EachFileHasExactlyItsLayoutsSize) {
  for (std::size_t i = 0; i < files_.size(); ++i)
    EXPECT_EQ(files_[i].size(), show::kDataFiles[i].bytes) << show::kDataFiles[i].name;
}

TEST_F(PictureFiles, ASecondRunWritesTheSameBytes) {
  testing_support::TempDir again;
  pictures::write_picture_files(again.path());
  for (std::size_t i = 0; i < files_.size(); ++i)
    EXPECT_TRUE(read_file(again.file(show::kDataFiles[i].name)) == files_[i]) << show::kDataFiles[i].name;
}

TEST_F(PictureFiles, EveryPictureStaysInItsPalettesPictureEntries) {
  for (const Slot& s : layout()) {
    const Bytes px = image(s);
    int lo = 255, hi = 0;
    for (std::uint8_t v : px) {
      lo = std::min(lo, static_cast<int>(v));
      hi = std::max(hi, static_cast<int>(v));
    }
    EXPECT_GE(lo, s.lo) << s.name << " at " << s.offset;
    EXPECT_LE(hi, s.hi) << s.name << " at " << s.offset;
    // A real picture, not a flat fill: its brightness spans a good part of what its palette offers.
    double dark = 1e9, bright = -1;
    for (std::uint8_t v : px) {
      dark = std::min(dark, lum(s, v));
      bright = std::max(bright, lum(s, v));
    }
    EXPECT_GT(bright - dark, 20.0) << s.name << " at " << s.offset;
  }
}

// Images drawn over something else (the emblem over the tunnel, the badges over the fire): index 0 all
// round the edge, and every 0 joined to the edge through 0s, so nothing shows through inside the shape.
TEST_F(PictureFiles, SquareImagesHaveTransparentSurroundsAndSolidShapes) {
  for (const Slot& s : layout()) {
    if (std::string(s.name) != "square_texture_1" && std::string(s.name) != "square_texture_2" &&
        std::string(s.name) != "square_texture_3" && std::string(s.name) != "sprite_images")
      continue;
    const Bytes px = image(s);
    const int w = s.w, h = s.h;
    std::vector<char> reached(px.size(), 0);
    std::vector<int> todo;
    bool edge_clear = true;
    for (int i = 0; i < w * h; ++i) {
      const int x = i % w, y = i / w;
      if (x == 0 || y == 0 || x == w - 1 || y == h - 1) {
        if (px[static_cast<std::size_t>(i)] != 0) edge_clear = false;
        else if (!reached[static_cast<std::size_t>(i)]) {
          reached[static_cast<std::size_t>(i)] = 1;
          todo.push_back(i);
        }
      }
    }
    EXPECT_TRUE(edge_clear) << s.name << " at " << s.offset;
    while (!todo.empty()) {
      const int i = todo.back();
      todo.pop_back();
      const int x = i % w, y = i / w;
      const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
      for (const auto& n : next) {
        if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h) continue;
        const std::size_t j = static_cast<std::size_t>(n[1] * w + n[0]);
        if (px[j] == 0 && !reached[j]) {
          reached[j] = 1;
          todo.push_back(static_cast<int>(j));
        }
      }
    }
    int holes = 0, opaque = 0;
    for (std::size_t i = 0; i < px.size(); ++i) {
      if (px[i] == 0 && !reached[i]) ++holes;
      if (px[i] != 0) ++opaque;
    }
    EXPECT_EQ(holes, 0) << s.name << " at " << s.offset << ": transparent pixels inside the shape";
    EXPECT_GT(opaque, w * h / 2) << s.name << " at " << s.offset << ": the shape is missing";
  }
}

// Mean brightness step between lines a and b (columns or rows) of a 256 x 256 image.
double step(const Bytes& px, const Slot& s, int a, int b, bool columns) {
  double sum = 0;
  for (int k = 0; k < 256; ++k) {
    const std::size_t ia = static_cast<std::size_t>(columns ? k * 256 + a : a * 256 + k);
    const std::size_t ib = static_cast<std::size_t>(columns ? k * 256 + b : b * 256 + k);
    sum += std::abs(lum(s, px[ia]) - lum(s, px[ib]));
  }
  return sum / 256;
}

// The tunnel reads its wall modulo 256 both ways: the step from the last column to the first (and the
// last row to the first) must look like any step inside the image, not like a cut.
TEST_F(PictureFiles, TheTunnelWallWrapsWithoutASeam) {
  const Slot wall = layout()[7];
  ASSERT_STREQ(wall.name, "tunnel_texture");
  const Bytes px = image(wall);
  for (bool columns : {true, false}) {
    std::vector<double> inside;
    for (int a = 0; a < 255; ++a) inside.push_back(step(px, wall, a, a + 1, columns));
    std::sort(inside.begin(), inside.end());
    const double seam = step(px, wall, 255, 0, columns);
    EXPECT_LE(seam, inside[inside.size() * 9 / 10]) << (columns ? "columns" : "rows");
  }
}

// The flip-book plays loop A as images 0, 1, 2, 3, 4, 5, 6, 10, 11, 14 and cycle B as 7, 8, 9, 12, 13, 15,
// each over and over: the step from a loop's last image back to its first must be like the steps beside
// it, neither a standstill (a frame drawn twice) nor a jump.
TEST_F(PictureFiles, FlipBookLoopsCloseWithoutAJump) {
  const std::vector<std::vector<int>> loops = {{0, 1, 2, 3, 4, 5, 6, 10, 11, 14}, {7, 8, 9, 12, 13, 15}};
  const std::vector<Slot> all = layout();
  for (const std::vector<int>& loop : loops) {
    std::vector<Bytes> frames;
    for (int n : loop) frames.push_back(image(all[14 + static_cast<std::size_t>(n)]));
    const Slot& s = all[14];
    const std::size_t last = frames.size() - 1;
    const double closing = difference(s, frames[last], frames[0]);
    const double before = difference(s, frames[last - 1], frames[last]);
    const double after = difference(s, frames[0], frames[1]);
    const double beside = (before + after) / 2;
    EXPECT_GT(closing, 0.5 * beside) << "loop starting with image " << loop[0];
    EXPECT_LT(closing, 2.0 * beside) << "loop starting with image " << loop[0];
  }
}

}  // namespace
