// Every scene's constant palettes: 256 entries of red, green, blue, each 0 to 63.
#pragma once

#include <cstdint>

namespace scenes {

extern const std::uint8_t scene1_palette_1[768];
extern const std::uint8_t scene1_palette_2[768];
extern const std::uint8_t scene2_palette_1[768];
extern const std::uint8_t scene2_palette_2[768];
extern const std::uint8_t scene3_palette[768];
extern const std::uint8_t scene4_palette[768];
extern const std::uint8_t scene5_palette[768];
extern const std::uint8_t scene6_palette[768];
extern const std::uint8_t fire_palette[768];
extern const std::uint8_t scene7_palette_1[768];
extern const std::uint8_t scene7_palette_2[768];
extern const std::uint8_t scene7_palette_3[768];

}  // namespace scenes
