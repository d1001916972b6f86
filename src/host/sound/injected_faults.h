// Faults a test or a benchmark may inject into the sound device, to see the picture follow the music
// through them (developers only; the README's developer section names them):
//   TONVEX_TEST_AUDIO_STALL=AT:FOR   the device's callback stalls once for FOR ms, when the music given to
//                                    the device reaches AT ms after play began: the device underruns.
//   TONVEX_TEST_DEVICE_RATE=FACTOR   the device is opened at the music's rate times FACTOR (1.001: its
//                                    clock runs 0.1% fast against the music's; 0.999: 0.1% slow).
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "pc/clock.h"

namespace host {

class InjectedFaults {
 public:
  static InjectedFaults from_environment() {
    InjectedFaults f;
    if (const char* stall = std::getenv("TONVEX_TEST_AUDIO_STALL")) {
      long long at = 0, length = 0;
      if (std::sscanf(stall, "%lld:%lld", &at, &length) == 2 && at >= 0 && length > 0) {
        f.stall_at_ = at * pc::kMilli;
        f.stall_for_ = length * pc::kMilli;
      }
    }
    if (const char* rate = std::getenv("TONVEX_TEST_DEVICE_RATE")) {
      const double factor = std::strtod(rate, nullptr);
      if (factor > 0.9 && factor < 1.1) f.rate_factor_ = factor;
    }
    return f;
  }
  int device_rate(int music_rate) const { return static_cast<int>(music_rate * rate_factor_ + 0.5); }
  void start(pc::Nanos start) {
    start_ = start;
    stalled_ = false;
  }
  // On the device's thread, before a buffer is filled: given is the music given to the device so far.
  void before_callback(pc::Nanos given) {
    if (stall_for_ == 0 || stalled_ || given - start_ < stall_at_) return;
    stalled_ = true;
    std::this_thread::sleep_for(std::chrono::nanoseconds(stall_for_));
  }

 private:
  pc::Nanos stall_at_ = 0;
  pc::Nanos stall_for_ = 0;
  double rate_factor_ = 1.0;
  pc::Nanos start_ = 0;
  bool stalled_ = false;
};

}  // namespace host
