#include "host/window/window_host.h"

#include <chrono>
#include <thread>

namespace host {

void Shared::wake() {
  SDL_Event e{};
  e.type = wake_event;
  SDL_PushEvent(&e);
}

void WindowMachineHost::frame_latched(const pc::DisplayedFrame& frame) {
  if (timing_log_) {
    const auto wall = std::chrono::steady_clock::now().time_since_epoch();
    std::fprintf(timing_log_, "%lld %lld %lld\n", static_cast<long long>(frame.number),
                 static_cast<long long>(frame.time),
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(wall).count()));
  }
  {
    std::lock_guard<std::mutex> lock(shared_.mutex);
    shared_.frame = frame;
    ++shared_.frame_seq;
  }
  if (!shared_.frame_event_pending.exchange(true)) shared_.wake();
}

void WindowMachineHost::mode_set(std::uint8_t mode) {
  shared_.mode.store(mode);
  shared_.wake();
}

void WindowMachineHost::service(pc::Machine& m) {
  const pc::Nanos sleep = pacer_.ahead_by(m.now(), std::chrono::steady_clock::now());
  if (sleep > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(sleep));
}

}  // namespace host
