#include "host/window/window_host.h"

#include <sys/prctl.h>
#include <time.h>

#include <cerrno>
#include <chrono>

#include "host/terminal/signals.h"
#include "host/window/x11_wait.h"
#include "kit/kit.h"

namespace host {

void Shared::wake() {
  if (wake_fd >= 0) {
    X11Wait::wake(wake_fd);
    return;
  }
  SDL_Event e{};
  e.type = wake_event;
  SDL_PushEvent(&e);
}

void Shared::push_watch_key(WatchKey key) {
  {
    std::lock_guard<std::mutex> lock(watch_mutex);
    watch_keys.push_back(key);
  }
  watch_changed.notify_all();
}

void Shared::press_key(std::uint8_t scan_code) {
  {
    std::lock_guard<std::mutex> lock(machine_mutex);
    if (machine) machine->press_key(scan_code);
  }
  // A paused show goes on for a key of its own (window_host.h): wake it. The lock orders the key before
  // the wake, so the paused thread's test of the machine's keys sees it.
  std::lock_guard<std::mutex> lock(watch_mutex);
  watch_changed.notify_all();
}

// An absolute deadline on the clock steady_clock reads, so that the time spent getting here is not
// slept on top of the wait. The kernel may otherwise end a sleep up to 50 us late to group wake-ups; a
// frame's latch is worth more than that, so this thread asks for a microsecond.
void SteadyWallClock::sleep_until(Timebase::Wall wall) {
  static thread_local const bool precise = prctl(PR_SET_TIMERSLACK, 1000UL, 0UL, 0UL, 0UL) == 0;
  (void)precise;
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wall.time_since_epoch()).count();
  timespec deadline{};
  deadline.tv_sec = static_cast<time_t>(ns / pc::kSecond);
  deadline.tv_nsec = static_cast<long>(ns % pc::kSecond);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

// The frame is held back until its wall time, then handed to the window only if it shows something
// new: a still picture wakes nobody.
void WindowMachineHost::frame_latched(const pc::DisplayedFrame& frame) {
  if (catching_up_.load() || next_run_) {
    skipped_ = true;
    return;
  }
  pacer_.hold_latch(frame.time, *clock_);
  if (timing_log_) {
    const auto wall = clock_->now();
    const pc::Nanos lateness = pacer_.timebase().emulated_at(wall) - frame.time;
    std::fprintf(
        timing_log_, "%lld %lld %lld %lld %d\n", static_cast<long long>(frame.number),
        static_cast<long long>(frame.time),
        static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(wall.time_since_epoch()).count()),
        static_cast<long long>(lateness), frame.mode);
  }
  // Unless frames were skipped since, the last one handed over is the one the machine's mark compares with.
  if (shared_.frame_seq != 0 && !skipped_ && frame.repeats()) return;
  skipped_ = false;
  {
    std::lock_guard<std::mutex> lock(shared_.mutex);
    *shared_.frame = frame;
    ++shared_.frame_seq;
  }
  if (!shared_.frame_event_pending.exchange(true)) shared_.wake();
}

void WindowMachineHost::mode_set(std::uint8_t mode) {
  // Neither a run on its way to a seek nor one being ended for a jump shows its modes: the window stays
  // as it is until the next run is watched.
  if (catching_up_.load() || next_run_) return;
  shared_.mode.store(mode);
  shared_.wake();
}

// Each close or signal is an ESC press while the show's keyboard handler can take it; before that, or
// when the show has not taken the first within the grace, the show is ended in order (host/way_out.h).
void WindowMachineHost::take_ways_out(pc::Machine& m) {
  if (display_lost()) m.request_stop(kDisplayLost);
  const int asked = shared_.close_requests.load() + way_out_signals();
  // Nothing asked and nothing pending (every service point but a few): the clock is not read.
  if (ways_out_taken_ == asked && !way_out_.pending()) return;
  const auto wall = std::chrono::steady_clock::now();
  for (; ways_out_taken_ < asked; ++ways_out_taken_) {
    const bool show_takes_esc = m.get_pm_vector(9).selector == pc::kCodeSelector;
    if (way_out_.asked(show_takes_esc, m.now(), wall) == WayOut::Action::stop) {
      m.request_stop(kEndedByHost);
    } else {
      m.press_key(pc::scan::esc);
      m.press_key(pc::scan::released(pc::scan::esc));
    }
  }
  if (way_out_.overdue(m.now(), wall)) m.request_stop(kEndedByHost);
}

void WindowMachineHost::begin_run(const Seek& seek) {
  seek_ = seek;
  scene_ = 0;
  next_run_.reset();
  catching_up_.store(seek.any());
}

void WindowMachineHost::event(const pc::ShowEvent& e) {
  if (const int scene = scene_opened(e)) scene_ = scene;
}

void WindowMachineHost::end_catch_up(pc::Machine& m) {
  catching_up_.store(false);
  // Watched from here: this instant of the show is now on the wall clock (the device's start, at the
  // kit's next call, anchors the same mapping), and the window shows the mode the show is in.
  pacer_.anchor(m.now(), clock_->now());
  shared_.mode.store(m.mode());
  shared_.wake();
}

void WindowMachineHost::take_watch_keys(pc::Machine& m) {
  // A deque allocates even when empty: one is made only when there is a key to take, not at every
  // service point.
  {
    std::lock_guard<std::mutex> lock(shared_.watch_mutex);
    if (shared_.watch_keys.empty()) return;
  }
  std::deque<WatchKey> keys;
  {
    std::lock_guard<std::mutex> lock(shared_.watch_mutex);
    keys.swap(shared_.watch_keys);
  }
  for (const WatchKey key : keys) {
    if (key == WatchKey::pause) {
      if (!catching_up_.load() && !next_run_) hold_paused(m);
      continue;
    }
    const std::optional<Seek> to = jump_for(key, m.now(), scene_, catching_up_.load(), seek_);
    // Once the show is on its way out by itself, there is nothing left to jump in.
    if (!to || next_run_ || m.stops_held()) continue;
    next_run_ = to;
    m.request_stop(kEndedByHost);
  }
}

void WindowMachineHost::hold_paused(pc::Machine& m) {
  kit::hold_output(true);
  shared_.paused.store(true);
  shared_.wake();
  const int ways_out = shared_.close_requests.load() + way_out_signals();
  {
    std::unique_lock<std::mutex> lock(shared_.watch_mutex);
    // Asleep: a key (the viewer's or the show's) or a close wakes it at once; a signal or a lost display (which cannot notify) within a
    // tenth of a second.
    while (shared_.watch_keys.empty() && !m.keys_pending() &&
           shared_.close_requests.load() + way_out_signals() == ways_out && !display_lost())
      shared_.watch_changed.wait_for(lock, std::chrono::milliseconds(100));
    // The key that ends the pause is spent on it; any other is taken after it, with the show going on.
    if (!shared_.watch_keys.empty() && shared_.watch_keys.front() == WatchKey::pause) shared_.watch_keys.pop_front();
  }
  pacer_.anchor(m.now(), clock_->now());
  shared_.paused.store(false);
  shared_.wake();
  kit::hold_output(false);
}

void WindowMachineHost::service(pc::Machine& m) {
  take_ways_out(m);
  take_watch_keys(m);
  if (catching_up_.load()) {
    if (!seek_.reached(m.now(), scene_)) return;
    end_catch_up(m);
  }
  // No operation on the machine since the last service point: the show is waiting (on the music, on the
  // clock), and the pacer may hold it to the next latch.
  const std::uint64_t operations = m.operations();
  const bool idle = operations == service_operations_;
  service_operations_ = operations;
  pacer_.hold_service(m.now(), *clock_, idle ? pc::vga_timing::frame_start(m.frames_latched() + 1) : 0);
}

}  // namespace host
