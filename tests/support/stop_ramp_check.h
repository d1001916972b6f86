// What an output must play when the music stops: from the last frame it played, a straight fall to
// silence over one millisecond, then silence. Checked sample by sample, without the kit's own ramp code.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace testing_support {

inline int sample_at(const std::uint8_t* p, bool sixteen_bit) {
  if (!sixteen_bit) return static_cast<int>(*p) - 0x80;
  std::int16_t s;
  std::memcpy(&s, p, 2);
  return s;
}

// `before` ends with the last frame of music; `after` is what came next: the ramp, then (on a device that
// goes on asking) silence.
inline void expect_stop_ramp(const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after,
                             int rate, bool sixteen_bit, bool stereo) {
  const std::size_t width = sixteen_bit ? 2 : 1, channels = stereo ? 2 : 1, frame = width * channels;
  const std::size_t ramp = static_cast<std::size_t>(rate) / 1000;
  ASSERT_GE(before.size(), frame);
  ASSERT_GE(after.size(), ramp * frame) << "less than a millisecond of sound after the stop";
  int loudest = 0;
  for (std::size_t c = 0; c < channels; ++c) {
    const int last = sample_at(before.data() + before.size() - frame + c * width, sixteen_bit);
    loudest = std::max(loudest, std::abs(last));
    // A straight line from `last` to 0 in `ramp` frames moves by |last| / ramp a frame; allow rounding.
    const int step_limit = std::abs(last) / static_cast<int>(ramp) + 2;
    int previous = last;
    for (std::size_t i = 0; i < after.size() / frame; ++i) {
      const int v = sample_at(after.data() + i * frame + c * width, sixteen_bit);
      SCOPED_TRACE("channel " + std::to_string(c) + ", frame " + std::to_string(i) + " after the stop");
      if (i + 1 >= ramp) {
        ASSERT_EQ(v, 0) << "not silent one millisecond after the stop";
      } else {
        ASSERT_LE(std::abs(v - previous), step_limit) << "a step, heard as a click";
        ASSERT_LE(std::abs(v), std::abs(previous)) << "the ramp does not fall toward silence";
        ASSERT_EQ(v < 0, last < 0 && v != 0) << "the ramp crosses zero";
      }
      previous = v;
    }
  }
  // Music that happened to stop at silence would show no ramp at all.
  EXPECT_GT(loudest, sixteen_bit ? 500 : 2) << "the music was silent at the stop; the case shows nothing";
}

}  // namespace testing_support
