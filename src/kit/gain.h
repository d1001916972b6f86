// The listener's volume: a level applied to the mixed sound after the mix, so the music itself (and its
// marks) is the same at every level. A change of level is never a step: the gain slides to the new level
// over kRampSeconds, and a slide that short is heard as a change of loudness, not as a click.
//
// The level is set from any thread (the window's keys) and applied on the thread that mixes (a device's
// callback, the recorder): the target is one atomic, the slide is the mixing thread's own.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace kit {

// Percent of the mixed level: 100 is the mix as it is; the keys step by 3 dB between kQuietest and kLoudest,
// and below kQuietest is silence.
struct Volume {
  static constexpr double kLoudest = 200;
  static constexpr double kQuietest = 1;
  static constexpr double kStepDb = 3;
  double percent = 100;
  bool muted = false;

  // 3 dB louder (up) or quieter, within the range: from silence, up goes to kQuietest; down from
  // kQuietest goes to silence.
  void step(bool up);
  // The factor the samples are multiplied by: 0 when muted.
  double gain() const { return muted ? 0.0 : percent / 100.0; }
};

class Gain {
 public:
  static constexpr double kRampSeconds = 0.01;

  // Starts at the level, without a slide.
  explicit Gain(double level = 1.0) : target_(static_cast<float>(level)), current_(level) {}
  Gain(const Gain&) = delete;
  Gain& operator=(const Gain&) = delete;

  // From any thread: slide to this factor.
  void set(double level) { target_.store(static_cast<float>(level), std::memory_order_relaxed); }
  double target() const { return target_.load(std::memory_order_relaxed); }

  // Scales bytes of sound in place: 16-bit signed or 8-bit unsigned samples, channels interleaved, at
  // rate frames a second. Samples that would pass full scale are held at it.
  void apply(void* data, std::size_t bytes, bool sixteen_bit, int channels, int rate);

 private:
  std::atomic<float> target_;
  double current_;  // the mixing thread's
};

}  // namespace kit
