// What every output plays when the music stops: one millisecond from the last frame it played down to
// silence. Cutting a wave off mid-swing is a step, and a step is a click; a straight line over a
// millisecond is too short to hear as a fade and too slow to click.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace kit {

// Frames in the ramp at a rate: one millisecond, at least one frame.
inline std::size_t stop_ramp_frames(int rate) { return rate >= 2000 ? static_cast<std::size_t>(rate) / 1000 : 1; }

// Writes `frames` frames into out, from just below `last` (one frame of the player's format: 16-bit signed
// or 8-bit unsigned samples, one or two channels) to exactly silence in the last frame.
inline void stop_ramp(const std::uint8_t* last, std::size_t bytes_per_frame, bool sixteen_bit, std::size_t frames,
                      std::uint8_t* out) {
  const std::size_t width = sixteen_bit ? 2 : 1;
  const std::size_t channels = bytes_per_frame / width;
  for (std::size_t c = 0; c < channels; ++c) {
    int from;
    if (sixteen_bit) {
      std::int16_t s;
      std::memcpy(&s, last + 2 * c, 2);
      from = s;
    } else {
      from = static_cast<int>(last[c]) - 0x80;
    }
    for (std::size_t i = 0; i < frames; ++i) {
      const long v = static_cast<long>(from) * static_cast<long>(frames - 1 - i) / static_cast<long>(frames);
      std::uint8_t* p = out + i * bytes_per_frame + c * width;
      if (sixteen_bit) {
        const auto s = static_cast<std::int16_t>(v);
        std::memcpy(p, &s, 2);
      } else {
        *p = static_cast<std::uint8_t>(v + 0x80);
      }
    }
  }
}

}  // namespace kit
