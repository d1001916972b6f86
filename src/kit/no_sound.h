// "No Sound": the player is mixed on demand on the show's thread, up to the emulated clock (at every kit
// call, and when the music stops), and every event is heard exactly when its tick starts. The mixed sound
// goes to an optional sink (a recorder), and when the music stops the sink gets the stop ramp after the
// last frame heard. Without a sink nobody hears it: the player's voices are muted and mixed into one byte a
// sample frame, and the ticks, their marks and their timing come as before without the cost of mixing them.
#pragma once

#include <array>
#include <cstdint>

#include "kit/output.h"

namespace kit {

class NoSoundOutput : public Output {
 public:
  explicit NoSoundOutput(SampleSink sink = {}) : sink_(std::move(sink)) {}
  bool heard() const override { return static_cast<bool>(sink_); }
  void start(Player& player, pc::Nanos start) override;
  pc::Nanos pump(pc::Nanos now) override;
  void stop() override;

 private:
  // Renders every tick that starts by now; with cut, the sink gets only what is heard before now.
  void mix(pc::Nanos now, bool cut);

  SampleSink sink_;
  Player* player_ = nullptr;
  pc::Nanos start_ = 0;
  pc::Nanos next_tick_ = 0;
  std::uint64_t frames_ = 0;
  std::array<std::uint8_t, 4> last_frame_{};  // the last frame the sink got, where the stop ramp starts
  bool sank_ = false;
};

}  // namespace kit
