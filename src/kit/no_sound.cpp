#include "kit/no_sound.h"

#include "kit/player.h"

namespace kit {

void NoSoundOutput::start(Player& player, pc::Nanos start) {
  player_ = &player;
  start_ = start;
  next_tick_ = start;
  frames_ = 0;
}

pc::Nanos NoSoundOutput::pump(pc::Nanos now) {
  if (!player_) return now + pc::kMilli;
  // Every tick that has started by now has been heard; its time is counted in samples from the start of
  // play, so the sound and the clock never drift apart.
  while (next_tick_ <= now) {
    const Player::Tick t = player_->play_tick(next_tick_);
    if (sink_ && t.bytes) sink_(t.data, t.bytes);
    frames_ += t.frames;
    const pc::Nanos next =
        start_ + static_cast<pc::Nanos>(frames_ * static_cast<std::uint64_t>(pc::kSecond) /
                                        static_cast<std::uint64_t>(player_->rate()));
    next_tick_ = next > next_tick_ ? next : next_tick_ + pc::kMilli;  // a tick of no samples: move on
  }
  return next_tick_;
}

}  // namespace kit
