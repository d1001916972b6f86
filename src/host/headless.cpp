/*
 * Runs the show from start to end with callbacks in place of a screen and keyboard, and gathers
 * what it left behind. run_headless connects the sinks and the host before show::run_show, then
 * reads the counters once it has returned. During the run, service presses the keys that are due,
 * then applies the time limit, then asks for an outside stop.
 */
#include "host/headless.h"

#include <algorithm>

#include "host/way_out.h"
#include "pc/pc.h"
#include "show/sequence.h"
#include "state/show.h"

namespace host {
namespace {
}  // namespace

// options_ is a reference, so the options must outlive the host; the keys are copied in order to
// be sorted. The stable sort keeps keys scheduled for the same time in the order given.
HeadlessHost::HeadlessHost(const HeadlessOptions& options) : options_(options), keys_(options.keys) {
  std::stable_sort(keys_.begin(), keys_.end(),
                   [](const ScheduledKey& a, const ScheduledKey& b) { return a.at < b.at; });
}

void HeadlessHost::frame_latched(const pc::DisplayedFrame& frame) {
  if (options_.on_frame) options_.on_frame(frame);
}

void HeadlessHost::mode_set(std::uint8_t mode) {
  if (options_.on_mode) options_.on_mode(mode);
}

void HeadlessHost::service(pc::Machine& m) {
  // Emulated time can pass several keys between two services: with keys at 10 and 20 and the clock
  // at 25, both are pressed now. next_key_ only moves forward, so no key is pressed twice.
  while (next_key_ < keys_.size() && keys_[next_key_].at <= m.now()) {
    const std::uint8_t code = keys_[next_key_++].scan_code;
    if (code == pc::scan::esc && options_.on_event) options_.on_event({pc::ShowEvent::Kind::esc});
    m.press_key(code);
  }
  // The limit ends the run whatever the show does (a show that waits for a mark that never comes tests
  // no ESC): the show is stopped where it is and shut down in order.
  if (!limit_reached_ && m.now() >= options_.limit) {
    limit_reached_ = true;
    if (options_.on_event) options_.on_event({pc::ShowEvent::Kind::limit});
    m.request_stop(kEndedByHost);
  }
  // Asked until it first gives a status other than 0, then not again.
  if (!stop_taken_ && options_.stop_asked) {
    if (const int status = options_.stop_asked()) {
      stop_taken_ = true;
      m.request_stop(status);
    }
  }
}

HeadlessResult run_headless(const HeadlessOptions& options) {
  HeadlessResult result;
  pc::Machine machine;
  pc::Runtime runtime;
  runtime.set_folder(options.folder);
  runtime.set_program(options.program);
  runtime.out_sink = [&](const std::string& s) { result.out += s; };
  runtime.err_sink = [&](const std::string& s) { result.err += s; };
  runtime.event_sink = options.on_event;
  HeadlessHost host(options);
  machine.set_host(&host);
  result.status = show::run_show(machine, runtime, options.kit_config);
  result.files_opened = runtime.files_opened();
  result.blocks_outstanding = runtime.blocks_outstanding();
  result.peak_bytes = runtime.peak_bytes();
  result.end_time = machine.now();
  result.frames = machine.frames_latched();
  result.limit_reached = host.limit_reached();
  return result;
}

}  // namespace host
