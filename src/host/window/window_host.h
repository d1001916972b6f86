// The window program's two threads and what passes between them. The show runs on its own thread on a
// machine whose host is a WindowMachineHost: it hands each latched frame and mode change to the window's
// thread (through Shared) and holds emulated time to the wall clock at every service point.
#pragma once

#include <SDL2/SDL.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>

#include "host/pacer.h"
#include "pc/machine.h"

namespace host {

struct Shared {
  std::mutex mutex;
  pc::DisplayedFrame frame;  // the latest latched frame, under the mutex
  std::uint64_t frame_seq = 0;
  std::atomic<bool> frame_event_pending{false};
  std::atomic<int> mode{pc::kModeText};
  std::atomic<bool> done{false};
  Uint32 wake_event = 0;  // an SDL user event: something above changed
  void wake();
};

class WindowMachineHost : public pc::MachineHost {
 public:
  // timing_log: where to write each latched frame's number, emulated and wall-clock time (the pacing
  // benchmark's record), or null.
  WindowMachineHost(Shared& shared, std::FILE* timing_log) : shared_(shared), timing_log_(timing_log) {}

  void frame_latched(const pc::DisplayedFrame& frame) override;
  void mode_set(std::uint8_t mode) override;
  void service(pc::Machine& m) override;
  // The clock the show is held to; the audio device stamps its callbacks with the same one.
  Timebase& timebase() { return pacer_.timebase(); }

 private:
  Shared& shared_;
  Pacer pacer_;
  std::FILE* timing_log_;
};

}  // namespace host
