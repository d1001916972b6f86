// tonvex-icon DIR: the program's icon (host/icon.h) at the sizes a desktop asks for (DIR/NxN/tonvex.png),
// and as a scalable picture (DIR/scalable/tonvex.svg): the same sky, tunnel tiles and glow as shapes, each
// tile one polygon of one colour.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/icon.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

std::string colour(double r, double g, double b) {
  char text[8];
  const auto to8 = [](double c) { return static_cast<int>(std::lround(std::clamp(c, 0.0, 1.0) * 255)); };
  std::snprintf(text, sizeof text, "#%02x%02x%02x", to8(r), to8(g), to8(b));
  return text;
}

// The drawing of host/icon.cpp in shapes, on a 256-unit square: the rounded square's sky, then, clipped
// to the tunnel's mouth, each tile between two rings (depth k / 2.5 to (k + 1) / 2.5, at distance 0.16 /
// depth from the vanishing point) and two twisted segment lines (angle * 12 + depth * 0.9 whole), in its
// colour at its middle depth, fogged toward the glow; the glow itself is a radial gradient.
std::string icon_svg() {
  constexpr double kUnit = 256, cx = 0.5, cy = 0.47, mouth = 0.43;
  auto point = [&](double depth, double angle) {
    const double d = 0.16 / depth, theta = 2 * kPi * (angle - 0.5);
    char text[40];
    std::snprintf(text, sizeof text, "%.2f,%.2f ", (cx + d * std::cos(theta)) * kUnit, (cy + d * std::sin(theta)) * kUnit);
    return std::string(text);
  };
  std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n"
      "<defs>\n"
      "<linearGradient id=\"sky\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\"><stop offset=\"0\" stop-color=\"" +
      colour(0.07, 0.03, 0.20) + "\"/><stop offset=\"1\" stop-color=\"" + colour(0.22, 0.04, 0.16) +
      "\"/></linearGradient>\n"
      "<clipPath id=\"mouth\"><circle cx=\"128\" cy=\"120.32\" r=\"" + std::to_string(mouth * kUnit) + "\"/></clipPath>\n"
      "<radialGradient id=\"glow\" gradientUnits=\"userSpaceOnUse\" cx=\"128\" cy=\"120.32\" r=\"40.96\">";
  // The fog of host/icon.cpp, ((depth - 1) / 9)^2 of the glow's colour, at distances out to depth 1.
  for (const double depth : {10.67, 8.0, 6.0, 4.5, 3.5, 2.5, 1.8, 1.3, 1.0}) {
    const double fog = std::clamp((depth - 1) / 9, 0.0, 1.0);
    char stop[120];
    std::snprintf(stop, sizeof stop, "<stop offset=\"%.4f\" stop-color=\"%s\" stop-opacity=\"%.4f\"/>",
                  0.16 / depth / 0.16, colour(1.0, 0.90, 0.55).c_str(), fog * fog);
    svg += stop;
  }
  svg += "</radialGradient>\n</defs>\n"
         "<rect x=\"7.68\" y=\"7.68\" width=\"240.64\" height=\"240.64\" rx=\"48.64\" fill=\"url(#sky)\"/>\n"
         "<g clip-path=\"url(#mouth)\">\n";
  constexpr int kSteps = 4;  // points along each side of a tile
  for (int ring = 0; ring < 27; ++ring) {
    const double near = std::max(ring / 2.5, 0.16 / 0.46), far = (ring + 1) / 2.5;
    if (far <= near) continue;
    const double middle = (near + far) / 2;
    const double fog = std::clamp((middle - 1.0) / 9.0, 0.0, 1.0);
    for (int segment = 0; segment < 12; ++segment) {
      const bool light = ((ring + segment) & 1) != 0;
      const double r = light ? 1.0 : 0.55, g = light ? 0.62 : 0.08, b = light ? 0.12 : 0.30;
      const double f = fog * fog;
      std::string points;
      // Around the tile: along the near ring, down the segment's far line, back along the far ring, up.
      auto angle = [](int line, double depth) { return (line - depth * 0.9) / 12; };
      for (int i = 0; i <= kSteps; ++i) {
        const double t = static_cast<double>(i) / kSteps;
        points += point(near, angle(segment, near) + t / 12);
      }
      for (int i = 1; i <= kSteps; ++i) points += point(near + (far - near) * i / kSteps, angle(segment + 1, near + (far - near) * i / kSteps));
      for (int i = kSteps - 1; i >= 0; --i) {
        const double t = static_cast<double>(i) / kSteps;
        points += point(far, angle(segment, far) + t / 12);
      }
      for (int i = kSteps - 1; i >= 1; --i) points += point(near + (far - near) * i / kSteps, angle(segment, near + (far - near) * i / kSteps));
      points.pop_back();
      svg += "<polygon points=\"" + points + "\" fill=\"" + colour(r + (1.0 - r) * f, g + (0.90 - g) * f, b + (0.55 - b) * f) +
             "\"/>\n";
    }
  }
  svg += "<circle cx=\"128\" cy=\"120.32\" r=\"40.96\" fill=\"url(#glow)\"/>\n"
         "<circle cx=\"128\" cy=\"120.32\" r=\"3.84\" fill=\"" + colour(1.0, 0.95, 0.80) + "\"/>\n"
         "</g>\n</svg>\n";
  return svg;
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
    if (ec || !write_png(dir + "/tonvex.png", size, host::draw_icon(size))) {
      std::fprintf(stderr, "tonvex-icon: cannot write %s/tonvex.png\n", dir.c_str());
      return 1;
    }
  }
  const std::string dir = std::string(argv[1]) + "/scalable";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  std::FILE* f = ec ? nullptr : std::fopen((dir + "/tonvex.svg").c_str(), "wb");
  const std::string svg = icon_svg();
  if (!f || std::fwrite(svg.data(), 1, svg.size(), f) != svg.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "tonvex-icon: cannot write %s/tonvex.svg\n", dir.c_str());
    return 1;
  }
  return 0;
}
