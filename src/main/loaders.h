// The scene loaders and the image blocks they own. A block pointer is valid only while its loader is
// between allocation and release; at most one scene's images exist at a time.
#pragma once

#include <cstdint>

namespace show {

extern std::uint8_t* scene1_image_1;
extern std::uint8_t* scene1_image_2;
extern std::uint8_t* scene2_image_1;
extern std::uint8_t* scene2_image_2;
extern std::uint8_t* square_texture_1;
extern std::uint8_t* square_texture_2;
extern std::uint8_t* square_texture_3;
extern std::uint8_t* tunnel_texture;  // 131,072 bytes: the tunnel image twice in a row
extern std::uint8_t* scene4_image;
extern std::uint8_t* scene5_images[16];
extern std::uint8_t* sprite_images[6];   // 100 x 100
extern std::uint8_t* banner_images[6];   // 320 x 50
extern std::uint8_t* scene6_picture;     // 320 x 200
extern std::uint8_t* header_image;       // 320 x 60
extern std::uint8_t* scene7_image_1;
extern std::uint8_t* scene7_image_2;
extern std::uint8_t* scene7_image_3;

void scene1_loader();
void scene2_loader();
void scene3_loader();
void scene4_loader();
void scene5_loader();
void scene6_loader();
void scene7_loader();

}  // namespace show
