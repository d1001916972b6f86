// The scene loaders: each allocates its scene's image blocks (state/images.h), reads its data file into
// them, runs the scene and frees them again.
#pragma once

#include "state/images.h"

namespace show {

void scene1_loader();
void scene2_loader();
void scene3_loader();
void scene4_loader();
void scene5_loader();
void scene6_loader();
void scene7_loader();

}  // namespace show
