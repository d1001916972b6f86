// Holds emulated time to the wall clock, or while a sound device plays to what the device has played
// (timebase.h). When the show runs ahead (costs charged faster than real time passes, or a wait skipped
// forward) it sleeps off the difference; when it falls behind it catches up by not sleeping; after a
// long stall (the setup menu, a suspended process) it takes up the wall clock from where it is instead of
// racing to catch up, but behind a playing device it catches up with the music.
//
// It holds the show at two kinds of point. At a frame latch it waits until the latch's own wall time, so
// that every displayed frame comes on its time on the 70 Hz schedule: a long write to video memory passes
// latches with no service point between them, and only the latch itself can hold those frames back. At a
// service point (the show's waits and polls) a lead of up to a frame is left for the next latch to sleep
// off, so that the show's thread wakes once a frame rather than after each piece of a frame's work: nothing
// the show does between two latches is seen before the second. Except where the show has got ahead of the
// sound a playing device has been given: there a mark up to the show's time may not be known yet, so it is
// held at the service point as it always was; unless the show is idle (it has only waited since the last
// service point), when it sleeps on to the next latch's time instead, by which the device has been given
// more, so that a show waiting on the music behind a device still wakes once a frame.
#pragma once

#include <chrono>

#include "host/timebase.h"
#include "pc/clock.h"

namespace host {

// The wall clock as the pacer reads and waits on it (a fake one in tests).
class WallClock {
 public:
  virtual ~WallClock() = default;
  virtual Timebase::Wall now() = 0;
  // Returns at or after wall (at once if wall has passed).
  virtual void sleep_until(Timebase::Wall wall) = 0;
};

class Pacer {
 public:
  static constexpr pc::Nanos kSlack = 500 * pc::kMicro;      // service point: ahead by less, no sleep
  static constexpr pc::Nanos kLatchSlack = 20 * pc::kMicro;  // frame latch: at most this early
  static constexpr pc::Nanos kStall = 250 * pc::kMilli;      // behind by more than this: start afresh
  static constexpr pc::Nanos kFoldLead = pc::vga_timing::frame_start(1);  // service point: a lead left to the latch

  // How long to sleep now, at emulated time emu, with the given slack (0: none). Re-anchors after a stall.
  pc::Nanos ahead_by(pc::Nanos emu, Timebase::Wall wall_now, pc::Nanos slack = kSlack) {
    if (!timebase_.anchored()) anchor(emu, wall_now);
    const pc::Nanos wall = timebase_.emulated_at(wall_now);
    // Behind a playing device, the show catches up with the music, however far behind it is.
    if (wall - emu > kStall && !timebase_.held()) {
      anchor(emu, wall_now);
      return 0;
    }
    return emu - wall > slack ? emu - wall : 0;
  }

  // A service point at emulated time emu: sleeps off a lead of more than kFoldLead, or of more than kSlack
  // when the show is further than kSlack past the sound a playing device has been given. idle_latch: the
  // emulated time of the next frame latch where the show has done nothing but wait since the last service
  // point (0 where it has): past the device's sound it then sleeps until that latch's wall time, not only
  // until its own, so that the latch finds its time come and this is the frame's one wake. Nothing is
  // seen earlier for it: emulated time stands at emu meanwhile, and the marks the device is given by then
  // are taken at their own times on the way to the latch.
  void hold_service(pc::Nanos emu, WallClock& clock, pc::Nanos idle_latch = 0) {
    const Timebase::Wall now = clock.now();
    pc::Nanos sleep = ahead_by(emu, now, kSlack);
    if (sleep == 0 || (sleep <= kFoldLead && emu <= timebase_.limit() + kSlack)) return;
    if (sleep <= kFoldLead && idle_latch > emu) sleep += idle_latch - emu;
    clock.sleep_until(now + std::chrono::nanoseconds(sleep));
  }
  // A frame latched at emulated time emu: returns once the wall clock has come within kLatchSlack of it.
  // The mapping may move while it sleeps (a device's first reports put it back by the device's buffering,
  // the show having run on the wall clock until then): it is held again, for at most kStall in all, after
  // which the next service point takes what came meanwhile (a close, a signal).
  void hold_latch(pc::Nanos emu, WallClock& clock) {
    const Timebase::Wall start = clock.now();
    for (Timebase::Wall now = start;; now = clock.now()) {
      const pc::Nanos sleep = ahead_by(emu, now, kLatchSlack);
      if (sleep == 0 || now - start >= std::chrono::nanoseconds(kStall)) return;
      clock.sleep_until(now + std::chrono::nanoseconds(sleep));
    }
  }

  // The page's pacing (src/host/web): it sleeps by handing the page its turn, and the page's timers count
  // whole milliseconds, so at each point it sleeps off the whole milliseconds of a lead (how many these
  // return) and catches up the rest. A service point keeps its slack; a frame latch that shows a changed
  // picture is held too, so that a picture latched inside a long write is never shown a millisecond or
  // more before its time.
  int page_service_ms(pc::Nanos emu, Timebase::Wall wall_now) {
    return static_cast<int>(ahead_by(emu, wall_now) / pc::kMilli);
  }
  int page_latch_ms(pc::Nanos emu, Timebase::Wall wall_now) {
    return static_cast<int>(ahead_by(emu, wall_now, kLatchSlack) / pc::kMilli);
  }

  void anchor(pc::Nanos emu, Timebase::Wall wall_now) { timebase_.anchor(emu, wall_now); }
  // The mapping the pacer holds the show to; the audio callback reads the same one.
  Timebase& timebase() { return timebase_; }

 private:
  Timebase timebase_;
};

}  // namespace host
