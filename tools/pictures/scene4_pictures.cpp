#include "pictures.h"
#include "scenes/palettes.h"
namespace pictures {
std::vector<Picture> draw_scene4() { return {}; }
}
