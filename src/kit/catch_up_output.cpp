#include "kit/catch_up_output.h"

#include "kit/player.h"

namespace kit {

void CatchUpOutput::start(Player& player, pc::Nanos start) {
  player_ = &player;
  silent_ = catching_up_.load();
  if (silent_) {
    quiet_.start(player, start);
  } else {
    device_->start(player, start);
  }
}

pc::Nanos CatchUpOutput::pump(pc::Nanos now) {
  if (silent_ && !catching_up_.load()) {
    // Every tick begun by now has been run through (and its mark queued); the device goes on from the
    // next one, heard from now on.
    quiet_.pump(now);
    quiet_.stop();
    silent_ = false;
    player_->unmute();
    device_->start(*player_, now);
  }
  return silent_ ? quiet_.pump(now) : device_->pump(now);
}

void CatchUpOutput::stop() {
  if (silent_) {
    quiet_.stop();
  } else if (player_) {
    device_->stop();
  }
  player_ = nullptr;
}

}  // namespace kit
