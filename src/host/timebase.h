// One mapping between the wall clock and emulated time, shared by the thread that runs the show (its pacer
// holds emulated time to the wall clock through it) and the audio device's callback (which stamps the time
// a tick is heard through it). Both sides thus read one clock: the picture and the sound keep together.
//
// While a device plays, the music's clock leads: at each callback the device reports what it is playing
// at that instant (held_to_heard), and the mapping is the device's, not the wall clock's. A callback that
// comes late makes its report look behind (the device still held sound it had not yet played), and one
// never comes early, so the mapping follows the report that is furthest ahead of the recent ones (kHeard-
// Window): jitter is ignored, a device clock running fast or slow is followed as it goes, and after a
// silence in the reports (an underrun, a stall, a pause) the first report starts the window afresh. The
// show is never let past what the device has been given to play (every mark up to there is known), so
// while the device stands still the picture stands too. The mapping is one atomic offset and one atomic
// limit, so neither side ever sees half of a new anchor.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <limits>

#include "pc/clock.h"

namespace host {

class Timebase {
 public:
  using Wall = std::chrono::steady_clock::time_point;
  static constexpr pc::Nanos kHeardWindow = 200 * pc::kMilli;
  // Reports further apart than this many of the device's buffers: the device was not playing between them.
  static constexpr int kHeardGapBuffers = 3;

  bool anchored() const { return anchored_.load(std::memory_order_acquire); }
  // From now on, wall time `wall` is emulated time `emu`.
  void anchor(pc::Nanos emu, Wall wall) {
    offset_.store(emu - since_epoch(wall), std::memory_order_relaxed);
    anchored_.store(true, std::memory_order_release);
  }
  // The emulated time that corresponds to a wall-clock instant.
  pc::Nanos emulated_at(Wall wall) const {
    return std::min(since_epoch(wall) + offset_.load(std::memory_order_relaxed), limit_.load(std::memory_order_relaxed));
  }

  // From the device's callback alone: at `wall` the device is playing what is heard at emulated time
  // `heard`, and it has been given sound up to `given`; `buffer` is the length of one of its buffers.
  void held_to_heard(pc::Nanos heard, pc::Nanos given, pc::Nanos buffer, Wall wall) {
    const pc::Nanos at = since_epoch(wall);
    if (count_ > 0 && at - reports_[(head_ + count_ - 1) % kReports].at > kHeardGapBuffers * buffer + pc::kMilli)
      count_ = 0;
    if (count_ == kReports) {
      head_ = (head_ + 1) % kReports;
      --count_;
    }
    reports_[(head_ + count_) % kReports] = {at, heard - at};
    ++count_;
    pc::Nanos lead = std::numeric_limits<pc::Nanos>::min();
    for (int i = 0; i < count_; ++i) {
      const Report& r = reports_[(head_ + i) % kReports];
      if (at - r.at <= kHeardWindow) lead = std::max(lead, r.offset);
    }
    offset_.store(lead, std::memory_order_relaxed);
    limit_.store(given, std::memory_order_relaxed);
    held_.store(true, std::memory_order_relaxed);
    anchored_.store(true, std::memory_order_release);
  }
  // The device has stopped playing: the wall clock leads again, from where the device left it.
  void release() {
    limit_.store(kNoLimit, std::memory_order_relaxed);
    held_.store(false, std::memory_order_relaxed);
    count_ = 0;
  }
  // The emulated time up to which a playing device has been given sound (far ahead while none plays).
  pc::Nanos limit() const { return limit_.load(std::memory_order_relaxed); }
  // Whether a playing device holds the mapping (then falling behind it is caught up, never started afresh).
  bool held() const { return held_.load(std::memory_order_relaxed); }

 private:
  static constexpr pc::Nanos kNoLimit = std::numeric_limits<pc::Nanos>::max() / 2;
  static constexpr int kReports = 64;
  static pc::Nanos since_epoch(Wall wall) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(wall.time_since_epoch()).count();
  }
  std::atomic<pc::Nanos> offset_{0};
  std::atomic<pc::Nanos> limit_{kNoLimit};
  std::atomic<bool> anchored_{false};
  std::atomic<bool> held_{false};
  // The device thread's own: its recent reports, as (wall, emulated minus wall).
  struct Report {
    pc::Nanos at = 0;
    pc::Nanos offset = 0;
  };
  std::array<Report, kReports> reports_{};
  int head_ = 0;
  int count_ = 0;
};

}  // namespace host
