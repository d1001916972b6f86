// tonvex-icon DIR: the program's icon, drawn by code at the sizes a desktop asks for (DIR/NxN/tonvex.png).
// A rounded square of night sky with the tunnel in it: rings of checkered tiles receding to a glow, in the
// show's fire colours, each pixel supersampled 4 x 4 so the edges are smooth at every size.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Rgba {
  double r = 0, g = 0, b = 0, a = 0;
};

Rgba mix(Rgba x, Rgba y, double t) {
  return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

constexpr double kPi = 3.14159265358979323846;

// The colour at (u, v) in the unit square, y down.
Rgba sample(double u, double v) {
  // Rounded square: outside it, nothing.
  const double radius = 0.19, inset = 0.03;
  const double qx = std::max(std::abs(u - 0.5) - (0.5 - inset - radius), 0.0);
  const double qy = std::max(std::abs(v - 0.5) - (0.5 - inset - radius), 0.0);
  if (qx * qx + qy * qy > radius * radius) return {};

  const Rgba sky = mix({0.07, 0.03, 0.20, 1}, {0.22, 0.04, 0.16, 1}, v);
  // The tunnel, seen down its length: depth grows as 1 / distance from the vanishing point.
  const double cx = 0.5, cy = 0.47;
  const double dx = u - cx, dy = v - cy;
  const double d = std::sqrt(dx * dx + dy * dy);
  if (d < 0.015) return {1.0, 0.95, 0.80, 1};
  const double depth = 0.16 / d;  // 1 at the rim of the tunnel's mouth (d = 0.16 .. 0.45)
  if (d > 0.44) return sky;
  const double angle = std::atan2(dy, dx) / (2 * kPi) + 0.5;  // 0 .. 1 around
  const int ring = static_cast<int>(std::floor(depth * 2.5));
  const int segment = static_cast<int>(std::floor(angle * 12 + depth * 0.9));
  const bool light = ((ring + segment) & 1) != 0;
  const Rgba hot{1.0, 0.62, 0.12, 1}, deep{0.55, 0.08, 0.30, 1};
  Rgba tile = light ? hot : deep;
  // Fog toward the far end, glowing white-yellow at the centre; a dark seam at the mouth.
  const double fog = std::clamp((depth - 1.0) / 9.0, 0.0, 1.0);
  tile = mix(tile, {1.0, 0.90, 0.55, 1}, fog * fog);
  const double mouth = std::clamp((0.44 - d) / 0.02, 0.0, 1.0);
  return mix(sky, tile, mouth);
}

std::vector<std::uint8_t> draw(int size) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4);
  constexpr int kSub = 4;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      Rgba sum;
      for (int sy = 0; sy < kSub; ++sy) {
        for (int sx = 0; sx < kSub; ++sx) {
          const Rgba c = sample((x + (sx + 0.5) / kSub) / size, (y + (sy + 0.5) / kSub) / size);
          // Premultiplied, so that edge pixels blend to the right colour.
          sum.r += c.r * c.a;
          sum.g += c.g * c.a;
          sum.b += c.b * c.a;
          sum.a += c.a;
        }
      }
      std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * size + x) * 4];
      const double a = sum.a / (kSub * kSub);
      const auto to8 = [](double c) { return static_cast<std::uint8_t>(std::lround(std::clamp(c, 0.0, 1.0) * 255)); };
      p[0] = to8(a > 0 ? sum.r / sum.a : 0);
      p[1] = to8(a > 0 ? sum.g / sum.a : 0);
      p[2] = to8(a > 0 ? sum.b / sum.a : 0);
      p[3] = to8(a);
    }
  }
  return rgba;
}

bool write_png(const std::string& path, int size, const std::vector<std::uint8_t>& rgba) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(size), static_cast<png_uint_32>(size), 8, PNG_COLOR_TYPE_RGBA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < size; ++y) png_write_row(png, &rgba[static_cast<std::size_t>(y) * size * 4]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tonvex-icon DIR\n");
    return 2;
  }
  for (const int size : {48, 128, 256}) {
    const std::string dir = std::string(argv[1]) + "/" + std::to_string(size) + "x" + std::to_string(size);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec || !write_png(dir + "/tonvex.png", size, draw(size))) {
      std::fprintf(stderr, "tonvex-icon: cannot write %s/tonvex.png\n", dir.c_str());
      return 1;
    }
  }
  return 0;
}
