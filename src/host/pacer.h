// Holds emulated time to the wall clock. When the show runs ahead (costs charged faster than real time
// passes, or a wait skipped forward) it sleeps off the difference; when it falls behind it catches up by
// not sleeping; after a long stall (the setup menu, a suspended process) it takes up the wall clock from
// where it is instead of racing to catch up.
#pragma once

#include <chrono>

#include "host/timebase.h"
#include "pc/clock.h"

namespace host {

class Pacer {
 public:
  static constexpr pc::Nanos kSlack = 500 * pc::kMicro;  // ahead by less than this: do not sleep
  static constexpr pc::Nanos kStall = 250 * pc::kMilli;  // behind by more than this: start afresh

  // How long to sleep now, at emulated time emu (0: none). Re-anchors after a stall.
  pc::Nanos ahead_by(pc::Nanos emu, std::chrono::steady_clock::time_point wall_now) {
    if (!timebase_.anchored()) anchor(emu, wall_now);
    const pc::Nanos wall = timebase_.emulated_at(wall_now);
    if (wall - emu > kStall) {
      anchor(emu, wall_now);
      return 0;
    }
    return emu - wall > kSlack ? emu - wall : 0;
  }
  void anchor(pc::Nanos emu, std::chrono::steady_clock::time_point wall_now) { timebase_.anchor(emu, wall_now); }
  // The mapping the pacer holds the show to; the audio callback reads the same one.
  Timebase& timebase() { return timebase_; }

 private:
  Timebase timebase_;
};

}  // namespace host
