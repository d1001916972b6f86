// tonvex-pictures DIR [--preview DIR]: draws the show's pictures into DIR as "tonvex.001" to "tonvex.007",
// and with --preview also as PNG files for looking at.
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>

#include "pictures.h"

int main(int argc, char** argv) {
  std::string out, preview;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--preview") == 0 && i + 1 < argc) {
      preview = argv[++i];
    } else if (out.empty() && argv[i][0] != '-') {
      out = argv[i];
    } else {
      out.clear();
      break;
    }
  }
  if (out.empty()) {
    std::fprintf(stderr, "usage: tonvex-pictures DIR [--preview DIR]\n");
    return 2;
  }
  try {
    std::filesystem::create_directories(out);
    const std::vector<pictures::PictureFile> files = pictures::draw_all();
    pictures::write_picture_files(files, out);
    if (!preview.empty()) pictures::write_previews(files, preview);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tonvex-pictures: %s\n", e.what());
    return 1;
  }
  return 0;
}
