// Where the player's sound goes, and what drives it. "No Sound" mixes on demand on the show's thread, up
// to the emulated clock; a device output (the host's) mixes from its callback.
#pragma once

#include <cstddef>
#include <functional>

#include "pc/clock.h"

namespace kit {

class Player;
struct Settings;

// Receives mixed sound in the player's format, in order, from the start of play.
using SampleSink = std::function<void(const void* data, std::size_t bytes)>;

class Output {
 public:
  virtual ~Output() = default;
  // Whether the sound it drives may ever be heard (a device, a recorder's file); where it never will, the
  // player mixes the least it can (Player::start).
  virtual bool heard() const { return true; }
  // Start driving the player; play begins at emulated time start.
  virtual void start(Player& player, pc::Nanos start) = 0;
  // On the show's thread at every kit call: bring the player up to emulated time now (on-demand outputs
  // mix here). Returns the earliest emulated time at which a new synchronisation event can be heard.
  virtual pc::Nanos pump(pc::Nanos now) = 0;
  // Stop driving the player; after it returns the player is not touched again.
  virtual void stop() = 0;
  // The listener paused the show (held) or resumed it: a device stops asking for sound meanwhile. An
  // output on the emulated clock has nothing to do: that clock stands still while the show is held.
  virtual void hold(bool /*held*/) {}
};

}  // namespace kit
