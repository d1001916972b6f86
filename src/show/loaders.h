// The scene loaders: each allocates its scene's image blocks (state/images.h), reads its data file into
// them, runs the scene and frees them again.
#pragma once

#include <string>

#include "state/images.h"

namespace show {

// A scene file could not be read whole when its loader read it: thrown at the loader's close of the file,
// before its scene runs; the blocks it allocated are still held (release_remaining_images frees them).
struct LoadFailure {
  std::string message;  // "tonvex: data/tonvex.003: cut short (read 1000 of 262144 bytes)"
};

void scene1_loader();
void scene2_loader();
void scene3_loader();
void scene4_loader();
void scene5_loader();
void scene6_loader();
void scene7_loader();

}  // namespace show
