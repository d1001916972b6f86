// The image blocks the scenes draw from. Each is allocated and filled by its scene's loader and is valid
// only while that loader is between allocation and release; at most one scene's images exist at a time.
#pragma once

#include <cstdint>

namespace show {

// The shapes of the images that are not whole screens. The banners and the header are as wide as the
// screen because they are drawn across it, but they are file images with shapes of their own.
inline constexpr int kSpriteSize = 100;  // 100 x 100
inline constexpr int kBannerWidth = 320;
inline constexpr int kBannerRows = 50;
inline constexpr int kHeaderWidth = 320;
inline constexpr int kHeaderRows = 60;
inline constexpr int kTextureSize = 256;  // 256 x 256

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
extern std::uint8_t* sprite_images[6];  // kSpriteSize square
extern std::uint8_t* banner_images[6];  // kBannerWidth x kBannerRows
extern std::uint8_t* scene6_picture;    // a whole screen
extern std::uint8_t* header_image;      // kHeaderWidth x kHeaderRows
extern std::uint8_t* scene7_image_1;
extern std::uint8_t* scene7_image_2;
extern std::uint8_t* scene7_image_3;

// Frees every block that is still allocated and clears its pointer: what a loader that did not come back
// (its file failed, or the host ended the show) would have freed.
void release_remaining_images();

}  // namespace show
