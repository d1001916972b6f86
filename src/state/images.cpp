/*
 * Defines the global pointers the scenes draw their images through, and one sweep that gives back
 * whatever is still allocated. All of them start null, and null is taken to mean that there is
 * nothing to release, so the sweep needs no record of which loader ran.
 */
#include "state/images.h"

#include "pc/pc.h"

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

namespace {
// Taking the pointer by reference lets this null the global itself, so a second sweep skips the
// block rather than releasing it twice.
void release(std::uint8_t*& block) {
  if (block) pc::runtime().release(block);
  block = nullptr;
}
}  // namespace

void release_remaining_images() {
  // A pointer added to this file must also be added here or to the loops below.
  for (std::uint8_t** block : {&scene1_image_1, &scene1_image_2, &scene2_image_1, &scene2_image_2, &square_texture_1,
                               &square_texture_2, &square_texture_3, &tunnel_texture, &scene4_image, &scene6_picture,
                               &header_image, &scene7_image_1, &scene7_image_2, &scene7_image_3})
    release(*block);
  for (auto& block : scene5_images) release(block);
  for (auto& block : sprite_images) release(block);
  for (auto& block : banner_images) release(block);
}

}  // namespace show
