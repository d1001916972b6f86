// The headless host: the same machine on the emulated clock alone. Frames go to a callback, key presses
// come at scheduled emulated times, and a limit on emulated time ends the run in order whatever the show
// does (so that a module without the awaited mark cannot hang a run). Tests and the recorder use it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kit/kit.h"
#include "pc/machine.h"
#include "pc/runtime.h"

namespace host {

struct ScheduledKey {
  pc::Nanos at;
  std::uint8_t scan_code;
};

struct HeadlessOptions {
  std::string folder = ".";
  std::string program = "tonvex";  // the name its messages start with
  std::vector<ScheduledKey> keys;  // in any order
  pc::Nanos limit = 15 * 60 * pc::kSecond;
  std::function<void(const pc::DisplayedFrame&)> on_frame;
  std::function<void(std::uint8_t mode)> on_mode;
  // The show run's events (pc::ShowEvent), this host's own among them: esc when a scheduled ESC is
  // pressed, limit when the time limit is reached (the run then ends with kEndedByHost unless the show is
  // already on its way out by itself).
  std::function<void(const pc::ShowEvent& event)> on_event;
  // Asked at each service: a status to end the show with now, in order as the limit does (the recorder's
  // signals, a file it can no longer write), or 0.
  std::function<int()> stop_asked;
  kit::Config kit_config;
};

class HeadlessHost : public pc::MachineHost {
 public:
  explicit HeadlessHost(const HeadlessOptions& options);
  void frame_latched(const pc::DisplayedFrame& frame) override;
  void mode_set(std::uint8_t mode) override;
  void service(pc::Machine& m) override;
  bool limit_reached() const { return limit_reached_; }

 private:
  const HeadlessOptions& options_;
  std::vector<ScheduledKey> keys_;  // sorted by time
  std::size_t next_key_ = 0;
  bool limit_reached_ = false;
  bool stop_taken_ = false;
};

struct HeadlessResult {
  int status = 0;
  std::string out;
  std::string err;
  std::vector<std::string> files_opened;
  std::size_t blocks_outstanding = 0;
  std::size_t peak_bytes = 0;
  pc::Nanos end_time = 0;
  std::int64_t frames = 0;
  bool limit_reached = false;
};

// Runs the whole program (data check, main sequence) on a fresh machine, run-time library and kit.
HeadlessResult run_headless(const HeadlessOptions& options);

}  // namespace host
