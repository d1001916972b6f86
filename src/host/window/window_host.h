// The window program's two threads and what passes between them. The show runs on its own thread on a
// machine whose host is a WindowMachineHost: it holds emulated time to the wall clock at every service
// point and every frame latch, and hands each latched frame that differs from the last one, and each
// mode change, to the window's thread (through Shared).
#pragma once

#include <SDL2/SDL.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>

#include "host/pacer.h"
#include "host/way_out.h"
#include "pc/machine.h"

namespace host {

struct Shared {
  std::mutex mutex;
  // The latest latched frame that changed the picture: written under the mutex by the show's thread alone.
  pc::DisplayedFrame frame;
  std::uint64_t frame_seq = 0;
  std::atomic<bool> frame_event_pending{false};
  std::atomic<int> mode{pc::kModeText};
  std::atomic<bool> done{false};
  std::atomic<int> close_requests{0};  // the window's close button (and SDL's quit), as they come
  Uint32 wake_event = 0;  // an SDL user event: something above changed
  int wake_fd = -1;  // on X, written instead (X11Wait): the show's thread never talks to the X server
  void wake();
};

// The wall clock the window host's show thread is paced by: the steady clock, slept on to the deadline.
class SteadyWallClock : public WallClock {
 public:
  Timebase::Wall now() override { return std::chrono::steady_clock::now(); }
  void sleep_until(Timebase::Wall wall) override;
};

class WindowMachineHost : public pc::MachineHost {
 public:
  // timing_log: where to write, for each latched frame, its number, emulated time, wall-clock time (ns),
  // lateness on the pacer's schedule (ns, negative if early) and mode (the pacing benchmarks' record), or
  // null.
  WindowMachineHost(Shared& shared, std::FILE* timing_log) : shared_(shared), timing_log_(timing_log) {}

  void frame_latched(const pc::DisplayedFrame& frame) override;
  void mode_set(std::uint8_t mode) override;
  // Paces the show and takes the ways out (a close, SIGINT, SIGTERM) as they come.
  void service(pc::Machine& m) override;
  // The clock the show is held to; the audio device stamps its callbacks with the same one.
  Timebase& timebase() { return pacer_.timebase(); }

 private:
  void take_ways_out(pc::Machine& m);

  Shared& shared_;
  Pacer pacer_;
  SteadyWallClock clock_;
  WayOut way_out_;
  int ways_out_taken_ = 0;
  std::FILE* timing_log_;
};

}  // namespace host
