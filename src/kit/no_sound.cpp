#include "kit/no_sound.h"

#include <algorithm>
#include <vector>

#include "kit/player.h"
#include "kit/stop_ramp.h"
#include "pc/pc.h"

namespace kit {

void NoSoundOutput::start(Player& player, pc::Nanos start) {
  player_ = &player;
  start_ = start;
  next_tick_ = start;
  frames_ = 0;
  sank_ = false;
  if (!sink_) player.mute();
}

void NoSoundOutput::stop() {
  // The player has been playing all along on the emulated clock, not only when the show polled it: what
  // was heard since the last poll (a closing fade that never polls, say) is mixed now, up to the moment
  // the music stops, as a device would have played it. Its marks are queued, not taken, as on a device.
  if (player_ && pc::has_machine()) mix(pc::machine().now(), true);
  if (player_ && sink_ && sank_) {
    const std::size_t frames = stop_ramp_frames(player_->rate());
    std::vector<std::uint8_t> ramp(frames * player_->bytes_per_frame());
    stop_ramp(last_frame_.data(), player_->bytes_per_frame(), player_->sixteen_bit(), frames, ramp.data());
    sink_(ramp.data(), ramp.size());
  }
  player_ = nullptr;
}

pc::Nanos NoSoundOutput::pump(pc::Nanos now) {
  if (!player_) return now + pc::kMilli;
  mix(now, false);
  return next_tick_;
}

void NoSoundOutput::mix(pc::Nanos now, bool cut) {
  // Every tick that has started by now has been heard; its time is counted in samples from the start of
  // play, so the sound and the clock never drift apart.
  const auto rate = static_cast<std::uint64_t>(player_->rate());
  const std::uint64_t heard_by_now =
      now > start_ ? static_cast<std::uint64_t>(now - start_) * rate / static_cast<std::uint64_t>(pc::kSecond) : 0;
  const std::size_t frame = player_->bytes_per_frame();
  while (next_tick_ <= now) {
    const Player::Tick t = player_->play_tick(next_tick_);
    // When the music stops, the tick under way is heard only up to that moment.
    const std::size_t frames =
        cut ? static_cast<std::size_t>(std::min<std::uint64_t>(t.frames, heard_by_now - std::min(heard_by_now, frames_)))
            : t.bytes / frame;
    if (sink_ && frames) sink_(t.data, frames * frame);
    if (frames) {
      const auto* end = static_cast<const std::uint8_t*>(t.data) + frames * frame;
      std::copy(end - frame, end, last_frame_.begin());
      sank_ = true;
    }
    frames_ += t.frames;
    const pc::Nanos next = start_ + static_cast<pc::Nanos>(frames_ * static_cast<std::uint64_t>(pc::kSecond) / rate);
    next_tick_ = next > next_tick_ ? next : next_tick_ + pc::kMilli;  // a tick of no samples: move on
  }
}

}  // namespace kit
