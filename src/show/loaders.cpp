#include "show/loaders.h"

#include <cstring>
#include <string>

#include "pc/pc.h"
#include "scenes/scenes.h"

namespace show {

namespace {

constexpr std::size_t kFrame = pc::kFrameBytes;
constexpr std::size_t kWidth = pc::kScreenWidth;
constexpr std::size_t kRows = pc::kScreenHeight;
constexpr std::size_t kTexture = kTextureSize * kTextureSize;
constexpr std::size_t kSprite = kSpriteSize;

std::uint8_t* allocate(std::size_t bytes) { return static_cast<std::uint8_t*>(pc::runtime().allocate(bytes)); }
void release(std::uint8_t*& block) {
  pc::runtime().release(block);
  block = nullptr;
}

// The file a loader is reading and the first thing that went wrong with it. The data check found every
// file whole before the show started, but a file can change since: each read asks for exactly its block's
// rows, so nothing is read or written outside a block, and a read that comes up short (or a file that no
// longer opens) ends the program at the close instead of showing a scene with blank pictures.
struct Reading {
  const char* name = "";
  std::size_t asked = 0, read = 0;
  std::string problem;
};
Reading reading;

pc::File* open_file(const char* name) {
  reading = Reading{};
  reading.name = name;
  pc::File* f = pc::runtime().open(name, "rb");
  if (!f) reading.problem = pc::runtime().last_open_failure().reason;
  return f;
}

void read_image(std::uint8_t* block, std::size_t width, std::size_t rows, pc::File* f) {
  const std::size_t records = pc::runtime().read(block, width, rows, f);
  reading.asked += width * rows;
  reading.read += width * records;
  if (records == rows || !reading.problem.empty()) return;
  const std::string error = pc::runtime().read_error(f);
  reading.problem = error.empty() ? "cut short" : error;
}

void close_file(pc::File* f) {
  pc::runtime().close(f);
  if (reading.problem.empty()) return;
  pc::Runtime& rt = pc::runtime();
  throw LoadFailure{rt.program() + ": " + rt.shown_path(reading.name) + ": " + reading.problem + " (read " +
                    std::to_string(reading.read) + " of " + std::to_string(reading.asked) + " bytes)"};
}

}  // namespace

void scene1_loader() {
  scene1_image_1 = allocate(kFrame);
  scene1_image_2 = allocate(kFrame);
  pc::File* f = open_file("tonvex.001");
  read_image(scene1_image_1, kWidth, kRows, f);
  read_image(scene1_image_2, kWidth, kRows, f);
  close_file(f);
  scenes::run_scene1();
  release(scene1_image_1);
  release(scene1_image_2);
}

void scene2_loader() {
  scene2_image_1 = allocate(kFrame);
  scene2_image_2 = allocate(kFrame);
  pc::File* f = open_file("tonvex.002");
  read_image(scene2_image_1, kWidth, kRows, f);
  read_image(scene2_image_2, kWidth, kRows, f);
  close_file(f);
  scenes::run_scene2();
  release(scene2_image_1);
  release(scene2_image_2);
}

// The tunnel image is read into the first half of a double block and copied over the second half, so
// that a 16-bit texture offset plus a 16-bit scroll can index it without wrapping.
void scene3_loader() {
  square_texture_1 = allocate(kTexture);
  square_texture_2 = allocate(kTexture);
  square_texture_3 = allocate(kTexture);
  tunnel_texture = allocate(2 * kTexture);
  pc::File* f = open_file("tonvex.003");
  read_image(square_texture_1, kTextureSize, kTextureSize, f);
  read_image(square_texture_2, kTextureSize, kTextureSize, f);
  read_image(square_texture_3, kTextureSize, kTextureSize, f);
  read_image(tunnel_texture, kTextureSize, kTextureSize, f);
  close_file(f);
  std::memcpy(tunnel_texture + kTexture, tunnel_texture, kTexture);
  scenes::run_scene3();
  release(square_texture_1);
  release(square_texture_2);
  release(square_texture_3);
  release(tunnel_texture);
}

void scene4_loader() {
  scene4_image = allocate(kFrame);
  pc::File* f = open_file("tonvex.004");
  read_image(scene4_image, kWidth, kRows, f);
  close_file(f);
  scenes::run_scene4();
  release(scene4_image);
}

void scene5_loader() {
  for (auto& image : scene5_images) image = allocate(kFrame);
  pc::File* f = open_file("tonvex.005");
  for (auto* image : scene5_images) read_image(image, kWidth, kRows, f);
  close_file(f);
  scenes::run_scene5();
  for (auto& image : scene5_images) release(image);
}

void scene6_loader() {
  for (auto& image : sprite_images) image = allocate(kSprite * kSprite);
  for (auto& image : banner_images) image = allocate(kBannerWidth * kBannerRows);
  scene6_picture = allocate(kFrame);
  header_image = allocate(kHeaderWidth * kHeaderRows);
  pc::File* f = open_file("tonvex.006");
  for (auto* image : sprite_images) read_image(image, kSprite, kSprite, f);
  for (auto* image : banner_images) read_image(image, kBannerWidth, kBannerRows, f);
  read_image(scene6_picture, kWidth, kRows, f);
  read_image(header_image, kHeaderWidth, kHeaderRows, f);
  close_file(f);
  scenes::run_scene6();
  for (auto& image : sprite_images) release(image);
  for (auto& image : banner_images) release(image);
  release(scene6_picture);
  release(header_image);
}

void scene7_loader() {
  scene7_image_1 = allocate(kFrame);
  scene7_image_2 = allocate(kFrame);
  scene7_image_3 = allocate(kFrame);
  pc::File* f = open_file("tonvex.007");
  read_image(scene7_image_1, kWidth, kRows, f);
  read_image(scene7_image_2, kWidth, kRows, f);
  read_image(scene7_image_3, kWidth, kRows, f);
  close_file(f);
  scenes::run_scene7();
  release(scene7_image_1);
  release(scene7_image_2);
  release(scene7_image_3);
}

}  // namespace show
