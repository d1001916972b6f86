// The listener's volume on the mixed samples: 3 dB steps, mute, and a slide between levels that never
// steps (a step in the wave is a click).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "kit/gain.h"

namespace {

constexpr int kRate = 44100;

// Frames of a 16-bit stereo square wave at +-amplitude, which the gain scales sample by sample.
std::vector<std::int16_t> square(std::size_t frames, int amplitude) {
  std::vector<std::int16_t> s(frames * 2);
  for (std::size_t i = 0; i < frames; ++i) s[2 * i] = s[2 * i + 1] = static_cast<std::int16_t>(i % 2 ? -amplitude : amplitude);
  return s;
}

void apply(kit::Gain& g, std::vector<std::int16_t>& s) { g.apply(s.data(), s.size() * 2, true, 2, kRate); }

TEST(Volume, StepsAreThreeDecibelsWithinTheRange) {
  const struct {
    double from;
    bool up;
    double to;
  } cases[] = {
      {100, false, 70.79}, {100, true, 141.25}, {50, false, 35.40}, {180, true, 200},  // held at the loudest
      {1.2, false, 0},                                                                 // below the quietest: silence
      {0, true, 1},                                                                    // out of silence: the quietest
  };
  for (const auto& c : cases) {
    kit::Volume v{c.from};
    v.step(c.up);
    EXPECT_NEAR(v.percent, c.to, 0.01) << c.from << (c.up ? " up" : " down");
  }
  // Down and up again comes back to the same level.
  kit::Volume v;
  for (int i = 0; i < 5; ++i) v.step(false);
  for (int i = 0; i < 5; ++i) v.step(true);
  EXPECT_NEAR(v.percent, 100, 1e-9);
  v.muted = true;
  EXPECT_EQ(v.gain(), 0.0);
}

TEST(Gain, SettlesOnEachLevelWithinTheRamp) {
  // After a change and the ramp's length, every sample is the mix times the new level.
  const double levels[] = {0.7079, 0.5012, 0.0, 1.0, 1.4125};
  kit::Gain g;
  for (const double level : levels) {
    g.set(level);
    std::vector<std::int16_t> ramp = square(kRate / 100, 10000);  // 10 ms: the whole ramp
    apply(g, ramp);
    std::vector<std::int16_t> after = square(256, 10000);
    apply(g, after);
    for (std::size_t i = 0; i < after.size(); ++i)
      ASSERT_EQ(std::abs(after[i]), std::lround(10000 * level)) << "level " << level << " sample " << i;
  }
}

TEST(Gain, MuteAndUnmuteSlideWithoutAStep) {
  // A constant signal through mute and back: the level changes by at most one ramp step a frame.
  kit::Gain g;
  std::vector<std::int16_t> s(2 * kRate / 20, 20000);  // 50 ms of a constant, both channels
  g.set(0);
  apply(g, s);
  for (std::size_t i = 2; i < s.size(); i += 2) ASSERT_LE(s[i - 2] - s[i], 20000 / 441 + 1) << i;
  EXPECT_EQ(s.back(), 0);
  std::vector<std::int16_t> back(2 * kRate / 20, 20000);
  g.set(1);
  apply(g, back);
  EXPECT_LE(back[0], 20000 / 441 + 1);
  for (std::size_t i = 2; i < back.size(); i += 2) ASSERT_LE(back[i] - back[i - 2], 20000 / 441 + 1) << i;
  EXPECT_EQ(back.back(), 20000);
}

TEST(Gain, EightBitSamplesScaleAboutTheirMiddleAndLoudSamplesHoldAtFullScale) {
  kit::Gain half(0.5);
  std::uint8_t eight[] = {0x80, 0xC0, 0x40, 0xFF, 0x00};
  half.apply(eight, sizeof eight, false, 1, 8000);
  EXPECT_EQ(std::vector<int>(eight, eight + 5), (std::vector<int>{0x80, 0xA0, 0x60, 0xC0, 0x40}));
  kit::Gain twice(2.0);
  std::int16_t loud[] = {20000, -20000, 1000, -1000};
  twice.apply(loud, sizeof loud, true, 2, kRate);
  EXPECT_EQ(std::vector<int>(loud, loud + 4), (std::vector<int>{32767, -32768, 2000, -2000}));
}

}  // namespace
