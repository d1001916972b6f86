/*
 * Draws the seven scenes on a thread each and writes every scene's images back to back as raw
 * palette indices. Each worker fills its own slot of vectors sized beforehand, so no lock is
 * needed, and the slots are read only after all workers are joined.
 */
#include "pictures.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <thread>

namespace pictures {

std::vector<PictureFile> draw_all() {
  using Drawer = std::vector<Picture> (*)();
  static const Drawer drawers[7] = {draw_scene1, draw_scene2, draw_scene3, draw_scene4,
                                    draw_scene5, draw_scene6, draw_scene7};
  std::vector<PictureFile> files(7);
  // Each scene draws alone from fixed inputs, so running them side by side changes no byte.
  std::vector<std::thread> workers;
  // An exception leaving a thread's function would end the program, so each is kept here and
  // rethrown on the calling thread; if several scenes fail, the lowest-numbered one is reported.
  std::vector<std::exception_ptr> errors(7);
  for (int i = 0; i < 7; ++i) {
    files[static_cast<std::size_t>(i)].name = "tonvex.00" + std::to_string(i + 1);
    workers.emplace_back([&, i] {
      try {
        files[static_cast<std::size_t>(i)].pictures = drawers[i]();
      } catch (...) {
        errors[static_cast<std::size_t>(i)] = std::current_exception();
      }
    });
  }
  for (std::thread& t : workers) t.join();
  for (const std::exception_ptr& e : errors)
    if (e) std::rethrow_exception(e);
  return files;
}

void write_picture_files(const std::vector<PictureFile>& files, const std::string& folder) {
  for (const PictureFile& file : files) {
    const std::string path = folder + "/" + file.name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const Picture& p : file.pictures) {
      // No sizes are written to the file, so a wrong count would shift every image after it.
      if (p.pixels.size() != static_cast<std::size_t>(p.width * p.height))
        throw std::logic_error(p.name + " has the wrong number of pixels");
      out.write(reinterpret_cast<const char*>(p.pixels.data()), static_cast<std::streamsize>(p.pixels.size()));
    }
    if (!out) throw std::runtime_error("cannot write " + path);
  }
}

void write_picture_files(const std::string& folder) { write_picture_files(draw_all(), folder); }

void write_previews(const std::string& dir) { write_previews(draw_all(), dir); }

}  // namespace pictures
