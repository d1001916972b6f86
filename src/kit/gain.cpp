#include "kit/gain.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kit {

void Volume::step(bool up) {
  const double factor = std::pow(10.0, kStepDb / 20.0);
  if (up) {
    percent = percent < kQuietest ? kQuietest : std::min(kLoudest, percent * factor);
  } else {
    percent = percent / factor < kQuietest * 0.999 ? 0 : percent / factor;
  }
}

void Gain::apply(void* data, std::size_t bytes, bool sixteen_bit, int channels, int rate) {
  const double target = target_.load(std::memory_order_relaxed);
  const std::size_t width = sixteen_bit ? 2 : 1;
  const std::size_t frame = width * static_cast<std::size_t>(std::max(channels, 1));
  const std::size_t frames = bytes / frame;
  // The slide covers a change of 1 (the full mix to silence) in kRampSeconds, a smaller change in less.
  const double per_frame = 1.0 / std::max(1.0, kRampSeconds * rate);
  auto* p = static_cast<std::uint8_t*>(data);
  for (std::size_t i = 0; i < frames; ++i) {
    if (current_ != target) {
      current_ = current_ < target ? std::min(target, current_ + per_frame) : std::max(target, current_ - per_frame);
    } else if (current_ == 1.0) {
      return;  // the mix as it is, from here to the end of the buffer
    }
    for (std::size_t c = 0; c < frame; c += width) {
      std::uint8_t* s = p + i * frame + c;
      if (sixteen_bit) {
        std::int16_t v;
        std::memcpy(&v, s, 2);
        const auto scaled = static_cast<std::int16_t>(std::clamp(std::lround(v * current_), -32768L, 32767L));
        std::memcpy(s, &scaled, 2);
      } else {
        *s = static_cast<std::uint8_t>(std::clamp(std::lround((*s - 128) * current_), -128L, 127L) + 128);
      }
    }
  }
}

}  // namespace kit
