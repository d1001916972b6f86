#include "host/window/window_host.h"

#include <time.h>

#include <cerrno>
#include <chrono>

namespace host {

void Shared::wake() {
  SDL_Event e{};
  e.type = wake_event;
  SDL_PushEvent(&e);
}

// An absolute deadline on the clock steady_clock reads, so that the time spent getting here is not
// slept on top of the wait.
void SteadyWallClock::sleep_until(Timebase::Wall wall) {
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wall.time_since_epoch()).count();
  timespec deadline{};
  deadline.tv_sec = static_cast<time_t>(ns / pc::kSecond);
  deadline.tv_nsec = static_cast<long>(ns % pc::kSecond);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

bool WindowMachineHost::changed(const pc::DisplayedFrame& frame) const {
  return !handed_any_ || frame.mode != last_.mode || frame.vram != last_.vram || frame.dac != last_.dac;
}

// The frame is held back until its wall time, then handed to the window only if it shows something
// new: a still picture wakes nobody.
void WindowMachineHost::frame_latched(const pc::DisplayedFrame& frame) {
  pacer_.hold_latch(frame.time, clock_);
  if (timing_log_) {
    const auto wall = clock_.now();
    const pc::Nanos lateness = pacer_.timebase().emulated_at(wall) - frame.time;
    std::fprintf(
        timing_log_, "%lld %lld %lld %lld %d\n", static_cast<long long>(frame.number),
        static_cast<long long>(frame.time),
        static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(wall.time_since_epoch()).count()),
        static_cast<long long>(lateness), frame.mode);
  }
  bool wake = false;
  if (changed(frame)) {
    last_ = frame;
    handed_any_ = true;
    {
      std::lock_guard<std::mutex> lock(shared_.mutex);
      shared_.frame = frame;
      ++shared_.frame_seq;
    }
    wake = !shared_.frame_event_pending.exchange(true);
  }
  if (shared_.signals) {
    const int n = shared_.signals->load();
    if (n != signals_seen_) {
      signals_seen_ = n;
      wake = true;
    }
  }
  if (wake) shared_.wake();
}

void WindowMachineHost::mode_set(std::uint8_t mode) {
  shared_.mode.store(mode);
  shared_.wake();
}

void WindowMachineHost::service(pc::Machine& m) { pacer_.hold_service(m.now(), clock_); }

}  // namespace host
