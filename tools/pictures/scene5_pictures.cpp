#include "pictures.h"
#include "scenes/palettes.h"
namespace pictures {
std::vector<Picture> draw_scene5() { return {}; }
}
