#include "kit/no_sound.h"

#include <algorithm>
#include <vector>

#include "kit/player.h"
#include "kit/stop_ramp.h"

namespace kit {

void NoSoundOutput::start(Player& player, pc::Nanos start) {
  player_ = &player;
  start_ = start;
  next_tick_ = start;
  frames_ = 0;
  sank_ = false;
}

void NoSoundOutput::stop() {
  if (player_ && sink_ && sank_) {
    std::vector<std::uint8_t> ramp(stop_ramp_frames(player_->rate()) * player_->bytes_per_frame());
    stop_ramp(last_frame_.data(), player_->bytes_per_frame(), player_->sixteen_bit(),
              stop_ramp_frames(player_->rate()), ramp.data());
    sink_(ramp.data(), ramp.size());
  }
  player_ = nullptr;
}

pc::Nanos NoSoundOutput::pump(pc::Nanos now) {
  if (!player_) return now + pc::kMilli;
  // Every tick that has started by now has been heard; its time is counted in samples from the start of
  // play, so the sound and the clock never drift apart.
  while (next_tick_ <= now) {
    const Player::Tick t = player_->play_tick(next_tick_);
    if (sink_ && t.bytes) sink_(t.data, t.bytes);
    if (t.bytes >= player_->bytes_per_frame()) {
      const auto* end = static_cast<const std::uint8_t*>(t.data) + t.bytes;
      std::copy(end - player_->bytes_per_frame(), end, last_frame_.begin());
      sank_ = true;
    }
    frames_ += t.frames;
    const pc::Nanos next =
        start_ + static_cast<pc::Nanos>(frames_ * static_cast<std::uint64_t>(pc::kSecond) /
                                        static_cast<std::uint64_t>(player_->rate()));
    next_tick_ = next > next_tick_ ? next : next_tick_ + pc::kMilli;  // a tick of no samples: move on
  }
  return next_tick_;
}

}  // namespace kit
