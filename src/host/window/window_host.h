// The window program's two threads and what passes between them. The show runs on its own thread on a
// machine whose host is a WindowMachineHost: it holds emulated time to the wall clock at every service
// point and every frame latch, and hands each latched frame that differs from the last one, and each
// mode change, to the window's thread (through Shared).
#pragma once

#include <SDL2/SDL.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "host/pacer.h"
#include "host/watch.h"
#include "host/way_out.h"
#include "pc/machine.h"

namespace host {

struct Shared {
  std::mutex mutex;
  // The latest latched frame that changed the picture: written under the mutex by the show's thread alone.
  // The window's thread takes it by trading it for the frame it showed before (WindowState), so that a
  // frame is copied once on its way to the screen, by the show's thread.
  std::unique_ptr<pc::DisplayedFrame> frame = std::make_unique<pc::DisplayedFrame>();
  std::uint64_t frame_seq = 0;
  std::atomic<bool> frame_event_pending{false};
  std::atomic<int> mode{pc::kModeText};
  std::atomic<bool> done{false};
  std::atomic<int> close_requests{0};  // the window's close button (and SDL's quit), as they come
  Uint32 wake_event = 0;  // an SDL user event: something above changed
  int wake_fd = -1;  // on X, written instead (X11Wait): the show's thread never talks to the X server
  void wake();

  // The viewer's keys (host/watch.h), from the window's thread to the show's, which takes them at its
  // service points and waits on watch_changed while paused.
  std::mutex watch_mutex;
  std::condition_variable watch_changed;
  std::deque<WatchKey> watch_keys;
  std::atomic<bool> paused{false};
  void push_watch_key(WatchKey key);

  // The machine the window's keys go to: a jump runs the show on a fresh one, so the show's thread puts
  // each in place (and takes it away) under machine_mutex.
  std::mutex machine_mutex;
  pc::Machine* machine = nullptr;
  void press_key(std::uint8_t scan_code);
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
  // clock: the wall clock the show is held to (null: the steady clock).
  WindowMachineHost(Shared& shared, std::FILE* timing_log, WallClock* clock = nullptr)
      : shared_(shared), clock_(clock ? clock : &steady_), timing_log_(timing_log) {}

  // A run of the show begins on a fresh machine: unwatched up to seek (if any), then in real time.
  void begin_run(const Seek& seek);
  // The run-time library's events: which scene is on.
  void event(const pc::ShowEvent& e);
  // While a run goes unwatched to its seek: the kit's output plays nothing and the pacer holds nothing.
  const std::atomic<bool>& catching_up() const { return catching_up_; }
  // A jump ended this run: the next one goes to this seek. Whatever the ended run still says (its
  // shut-down, its banner) is not the show's.
  const std::optional<Seek>& next_run() const { return next_run_; }

  void frame_latched(const pc::DisplayedFrame& frame) override;
  void mode_set(std::uint8_t mode) override;
  // Paces the show and takes the ways out (a close, SIGINT, SIGTERM) as they come.
  void service(pc::Machine& m) override;
  // The clock the show is held to; the audio device stamps its callbacks with the same one.
  Timebase& timebase() { return pacer_.timebase(); }

 private:
  void take_ways_out(pc::Machine& m);
  void take_watch_keys(pc::Machine& m);
  // Paused: the output held and this thread asleep until the viewer goes on (or leaves); then the clock
  // takes up from where it stood.
  void hold_paused(pc::Machine& m);
  void end_catch_up(pc::Machine& m);

  Shared& shared_;
  Pacer pacer_;
  SteadyWallClock steady_;
  WallClock* clock_;
  Seek seek_;
  std::atomic<bool> catching_up_{false};
  bool skipped_ = false;  // frames latched while catching up were not handed over
  int scene_ = 0;
  std::optional<Seek> next_run_;
  WayOut way_out_;
  int ways_out_taken_ = 0;
  std::uint64_t service_operations_ = 0;  // the machine's count of operations at the last service point
  std::FILE* timing_log_;
};

}  // namespace host
