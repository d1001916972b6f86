#include "kit/player.h"

#include "kit/menu.h"
#include "kit/module.h"

namespace kit {

Player::Player(Module& module) : module_(module) {}

Player::~Player() { end(); }

int Player::start(int rate, bool sixteen_bit, bool stereo, bool heard) {
  if (!heard) sixteen_bit = stereo = false;
  int flags = 0;
  if (!sixteen_bit) flags |= XMP_FORMAT_8BIT | XMP_FORMAT_UNSIGNED;  // 8-bit sound cards take unsigned bytes
  if (!stereo) flags |= XMP_FORMAT_MONO;
  const int r = xmp_start_player(module_.ctx, rate, flags);
  if (r != 0) return r;
  started_ = true;
  rate_ = rate;
  sixteen_bit_ = sixteen_bit;
  bytes_per_frame_ = Settings::bytes_per_frame_of(sixteen_bit, stereo);
  return 0;
}

void Player::end() {
  if (started_) xmp_end_player(module_.ctx);
  started_ = false;
}

void Player::mute() {
  for (int channel = 0; channel < XMP_MAX_CHANNELS; ++channel) xmp_channel_mute(module_.ctx, channel, 1);
}

void Player::unmute() {
  for (int channel = 0; channel < XMP_MAX_CHANNELS; ++channel) xmp_channel_mute(module_.ctx, channel, 0);
}

Player::Tick Player::play_tick(pc::Nanos heard) {
  xmp_play_frame(module_.ctx);
  xmp_frame_info info;
  xmp_get_frame_info(module_.ctx, &info);
  position.store(static_cast<std::uint32_t>(info.pos), std::memory_order_relaxed);
  row.store(static_cast<std::uint32_t>(info.row), std::memory_order_relaxed);
  // A row's effects are read on its first tick; a pattern delay does not restart the tick count, so a
  // delayed row fires once, while a loop or a jump back starts its row at tick 0 again and fires again.
  if (info.frame == 0) {
    const int value = module_.sync.at(info.pattern, info.row);
    // A full queue (thousands of marks the show has not polled for) drops the mark.
    if (value >= 0) (void)events_.push(SyncEvent{heard, value});
  }
  const std::size_t bytes = info.buffer_size > 0 ? static_cast<std::size_t>(info.buffer_size) : 0;
  return Tick{info.buffer, bytes, bytes / bytes_per_frame_};
}

}  // namespace kit
