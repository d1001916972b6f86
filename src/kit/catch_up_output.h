// An output for a show that is run ahead to a moment before it is watched (a jump): until the host says
// the moment has come, the player goes on "No Sound"'s way, on the emulated clock and unheard, exactly
// as the recorder runs it, so that every mark falls where it falls there; from then on the device plays
// it, from the tick after the last one run through.
#pragma once

#include <atomic>
#include <memory>

#include "kit/no_sound.h"
#include "kit/output.h"

namespace kit {

class CatchUpOutput : public Output {
 public:
  // catching_up: the host's, read at each pump; once false, it stays false for this output.
  CatchUpOutput(std::unique_ptr<Output> device, const std::atomic<bool>& catching_up)
      : device_(std::move(device)), catching_up_(catching_up) {}

  void start(Player& player, pc::Nanos start) override;
  pc::Nanos pump(pc::Nanos now) override;
  void stop() override;
  void hold(bool held) override {
    if (!silent_) device_->hold(held);
  }

 private:
  std::unique_ptr<Output> device_;
  const std::atomic<bool>& catching_up_;
  NoSoundOutput quiet_;
  Player* player_ = nullptr;
  bool silent_ = false;  // the player is "No Sound"'s now
};

}  // namespace kit
