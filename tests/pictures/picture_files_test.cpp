// The seven scene files as the picture generator writes them: their layout sizes, the same bytes on every
// run, transparent surrounds where a scene draws an image over something else, a tunnel wall without a
// seam, flip-book loops that close and play as one animation in the order the show shows them, and every
// picture inside the entries its palette gives to pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "pictures/pictures.h"
#include "scenes/palettes.h"
#include "scenes/scene5.h"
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
      {"tunnel_texture", 2, 196608, 256, 256, scene3_palette, 0, 121},  // dark red to yellow, and the blues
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

// What a viewer sees change from one image to the next: the mean over the screen of the colour step
// through the palette (the mean of the red, green and blue steps, in DAC units), not the step of the
// indices, whose distance means nothing between ramps.
double colour_step(const std::uint8_t* palette, const Bytes& a, const Bytes& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    for (int c = 0; c < 3; ++c) sum += std::abs(palette[a[i] * 3 + c] - palette[b[i] * 3 + c]);
  return sum / 3.0 / static_cast<double>(a.size());
}

class PictureFiles : public ::testing::Test {
 protected:
  // The files as this build's data step wrote them with this build's generator (a run of its own, which
  // the test of a second run compares with one made here).
  static void SetUpTestSuite() {
    for (const show::DataFile& f : show::kDataFiles)
      files_.push_back(read_file(std::string(TONVEX_SHOW_DATA) + "/" + f.name));
  }
  static void TearDownTestSuite() { files_.clear(); }
  static Bytes image(const Slot& s) {
    const Bytes& f = files_[static_cast<std::size_t>(s.file)];
    const auto begin = f.begin() + static_cast<std::ptrdiff_t>(s.offset);
    return Bytes(begin, begin + s.w * s.h);
  }
  // The image the show puts up at an entry of the flip-book's sequence.
  static Bytes shown_at(int entry) { return image(layout()[14 + scenes::flipbook_sequence[entry]]); }
  static double step_at(int entry) { return colour_step(scenes::scene5_palette, shown_at(entry), shown_at(entry + 1)); }
  // The mean step between consecutive entries from `first` to `last`, both inside the stretch.
  static double mean_step(int first, int last) {
    double sum = 0;
    for (int e = first; e < last; ++e) sum += step_at(e);
    return sum / (last - first);
  }
  static std::vector<Bytes> files_;
};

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

// Entries 0 to 69 play loop A alone; 70 to 145 weave cycle B in between. If B were a second subject (another
// object, a flash), every other step of the woven stretch would jump to it and back, and that stretch would
// change far more per step than the plain one.
TEST_F(PictureFiles, FlipBooksWovenStretchChangesAtMostTwiceAsMuchAStepAsItsPlainLoop) {
  const double plain = mean_step(0, 69), woven = mean_step(70, 145);
  std::printf("flip-book colour step a picture: entries 0-69 %.3f, entries 70-145 %.3f, ratio %.3f\n", plain, woven,
              woven / plain);
  EXPECT_GT(plain, 0.5) << "loop A hardly moves";
  EXPECT_LE(woven, 2.0 * plain);
}

// Each cycle B image shown in the woven stretch continues the motion of the loop A images around it: it is
// nearer to each of them than they are to each other, so it reads as an in-between pose.
TEST_F(PictureFiles, FlipBooksWovenImagesSitBetweenTheImagesAroundThem) {
  const std::vector<int> cycle_b = {7, 8, 9, 12, 13, 15};
  int woven = 0;
  for (int e = 71; e < 145; ++e) {
    if (std::find(cycle_b.begin(), cycle_b.end(), scenes::flipbook_sequence[e]) == cycle_b.end()) continue;
    ++woven;
    const Bytes before = shown_at(e - 1), here = shown_at(e), after = shown_at(e + 1);
    const double across = colour_step(scenes::scene5_palette, before, after);
    EXPECT_LT(colour_step(scenes::scene5_palette, before, here), across) << "entry " << e;
    EXPECT_LT(colour_step(scenes::scene5_palette, here, after), across) << "entry " << e;
  }
  EXPECT_EQ(woven, 36);
}

// The flip-book's back wall faces the camera square on, so its upright grid lines run straight down the
// screen: above where the balls fly (rows 0 to 50), every row that is not itself a crossing line has its
// violet pixels in the same columns, in every image. A line that leans or kinks moves between rows.
TEST_F(PictureFiles, TheFlipBooksWallLinesRunStraightDown) {
  const std::vector<Slot> all = layout();
  for (int n = 0; n < 16; ++n) {
    const Bytes px = image(all[14 + static_cast<std::size_t>(n)]);
    std::vector<char> first;
    int rows = 0;
    for (int y = 0; y <= 50; ++y) {
      std::vector<char> violet(320);
      int count = 0;
      for (int x = 0; x < 320; ++x) {
        const std::uint8_t v = px[static_cast<std::size_t>(y * 320 + x)];
        violet[static_cast<std::size_t>(x)] = v >= 160 && v <= 175;
        count += violet[static_cast<std::size_t>(x)];
      }
      if (count > 160) continue;  // a horizontal line
      ++rows;
      if (first.empty()) {
        EXPECT_GT(count, 32) << "image " << n << ": no upright lines";
        first = violet;
      }
      EXPECT_TRUE(violet == first) << "image " << n << ", row " << y;
    }
    EXPECT_GT(rows, 25) << "image " << n;
  }
}

// Scene 1's floor grid runs to the horizon, where its lines crowd closer than the pixels: sampled by luck
// they break into lone bright dots. Just below the horizon no backdrop pixel may stand out from all eight
// around it by more than a line crossing does.
TEST_F(PictureFiles, SceneOnesFloorHasNoSpecklesNearTheHorizon) {
  for (const Slot& s : {layout()[0], layout()[1]}) {
    const Bytes px = image(s);
    const auto at = [&](int x, int y) { return lum(s, px[static_cast<std::size_t>(y * 320 + x)]); };
    int lone = 0;
    for (int y = 129; y < 160; ++y)
      for (int x = 1; x < 319; ++x) {
        if (px[static_cast<std::size_t>(y * 320 + x)] < 118) continue;  // the lettering, not the floor
        double around = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx)
            if (dx || dy) around = std::max(around, at(x + dx, y + dy));
        if (at(x, y) > around + 10) ++lone;
      }
    EXPECT_EQ(lone, 0) << s.name;
  }
}

}  // namespace
