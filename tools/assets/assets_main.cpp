// tonvex-assets DIR [--preview DIR]: the show's data, made by our own code. Composes the tune and checks
// that the show can follow its marks and that it mixes cleanly (the build fails otherwise), draws the
// pictures, and writes "tonvex.xm" and "tonvex.001" to "tonvex.007" into DIR, byte for byte the same on
// every run. With --preview it also writes every picture as PNG and a contact sheet.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "pictures/pictures.h"
#include "tune/compose.h"
#include "tune/schedule.h"
#include "tune/sound_check.h"
#include "xm/xm_writer.h"

int main(int argc, char** argv) {
  const bool preview = argc == 4 && std::string(argv[2]) == "--preview";
  if (argc != 2 && !preview) {
    std::fprintf(stderr, "usage: tonvex-assets DIR [--preview DIR]\n");
    return 2;
  }
  try {
    const std::string dir = argv[1];
    std::filesystem::create_directories(dir);

    const xm::Module module = tune::compose();
    bool ok = true;
    for (const std::string& f : tune::check_schedule(module).findings) {
      std::fprintf(stderr, "tonvex-assets: tune schedule: %s\n", f.c_str());
      ok = false;
    }
    for (const std::string& f : tune::check_sound(module).findings) {
      std::fprintf(stderr, "tonvex-assets: tune sound: %s\n", f.c_str());
      ok = false;
    }
    if (!ok) return 1;

    const auto files = pictures::draw_all();
    // Everything is made before anything is written, so a failure leaves the folder as it was.
    xm::write_file(module, dir + "/tonvex.xm");
    pictures::write_picture_files(files, dir);
    if (preview) pictures::write_previews(files, argv[3]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tonvex-assets: %s\n", e.what());
    return 1;
  }
  return 0;
}
