// One mapping between the wall clock and emulated time, shared by the thread that runs the show (its pacer
// holds emulated time to the wall clock through it) and the audio device's callback (which stamps the time
// a tick is heard through it). Both sides thus read one clock: the picture and the sound keep together,
// and a late callback moves the music and its marks on together. The mapping is one atomic offset, so the
// callback never sees half of a new anchor.
#pragma once

#include <atomic>
#include <chrono>

#include "pc/clock.h"

namespace host {

class Timebase {
 public:
  using Wall = std::chrono::steady_clock::time_point;

  bool anchored() const { return anchored_.load(std::memory_order_acquire); }
  // From now on, wall time `wall` is emulated time `emu`.
  void anchor(pc::Nanos emu, Wall wall) {
    offset_.store(emu - since_epoch(wall), std::memory_order_relaxed);
    anchored_.store(true, std::memory_order_release);
  }
  // The emulated time that corresponds to a wall-clock instant.
  pc::Nanos emulated_at(Wall wall) const { return since_epoch(wall) + offset_.load(std::memory_order_relaxed); }

 private:
  static pc::Nanos since_epoch(Wall wall) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(wall.time_since_epoch()).count();
  }
  std::atomic<pc::Nanos> offset_{0};
  std::atomic<bool> anchored_{false};
};

}  // namespace host
