// The show's pictures: every image of "tonvex.001" to "tonvex.007", drawn by code in the palettes that
// the scenes load, and written byte for byte the same on every run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pictures {

// One image of a scene file: row by row from the top, one palette index a byte.
struct Picture {
  std::string name;  // the show's name for it, e.g. "scene1_image_1" or "sprite_images_3"
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
  const std::uint8_t* palette = nullptr;  // the 768-byte palette the scene shows it in
};

// One scene file and its images in file order.
struct PictureFile {
  std::string name;  // "tonvex.001" ...
  std::vector<Picture> pictures;
};

// Each scene's images, drawn afresh.
std::vector<Picture> draw_scene1();
std::vector<Picture> draw_scene2();
std::vector<Picture> draw_scene3();
std::vector<Picture> draw_scene4();
std::vector<Picture> draw_scene5();
std::vector<Picture> draw_scene6();
std::vector<Picture> draw_scene7();

// All seven files; the scenes are drawn in parallel.
std::vector<PictureFile> draw_all();

// Writes "tonvex.001" to "tonvex.007" into `folder` (which must exist).
void write_picture_files(const std::string& folder);
void write_picture_files(const std::vector<PictureFile>& files, const std::string& folder);

// Writes every picture as a PNG in its own palette, stretched to the 4:3 shape of the screen, and one
// contact sheet of them all ("contact-sheet.png"), into `dir` (created if missing).
void write_previews(const std::string& dir);
void write_previews(const std::vector<PictureFile>& files, const std::string& dir);

}  // namespace pictures
