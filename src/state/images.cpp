#include "state/images.h"

namespace show {

std::uint8_t* scene1_image_1 = nullptr;
std::uint8_t* scene1_image_2 = nullptr;
std::uint8_t* scene2_image_1 = nullptr;
std::uint8_t* scene2_image_2 = nullptr;
std::uint8_t* square_texture_1 = nullptr;
std::uint8_t* square_texture_2 = nullptr;
std::uint8_t* square_texture_3 = nullptr;
std::uint8_t* tunnel_texture = nullptr;
std::uint8_t* scene4_image = nullptr;
std::uint8_t* scene5_images[16] = {};
std::uint8_t* sprite_images[6] = {};
std::uint8_t* banner_images[6] = {};
std::uint8_t* scene6_picture = nullptr;
std::uint8_t* header_image = nullptr;
std::uint8_t* scene7_image_1 = nullptr;
std::uint8_t* scene7_image_2 = nullptr;
std::uint8_t* scene7_image_3 = nullptr;

}  // namespace show
