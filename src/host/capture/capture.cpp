#include "host/capture/capture.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "host/capture/recorder.h"
#include "host/data_folder.h"
#include "kit/kit.h"
#include "pc/pc.h"

namespace host {
namespace {

// "1:23.4": emulated time for the progress line.
std::string clock_text(pc::Nanos t) {
  char buf[32];
  const long long tenths = t / (100 * pc::kMilli);
  std::snprintf(buf, sizeof buf, "%lld:%02lld.%lld", tenths / 600, tenths / 10 % 60, tenths % 10);
  return buf;
}

// The progress line: rewritten in place at most five times a wall second, cleared at the end.
class Progress {
 public:
  explicit Progress(bool on) : on_(on), start_(std::chrono::steady_clock::now()), last_(start_) {}
  void update(pc::Nanos t, int scene) {
    if (!on_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < std::chrono::milliseconds(200)) return;
    last_ = now;
    const double wall = std::chrono::duration<double>(now - start_).count();
    const double speed = wall > 0 ? static_cast<double>(t) / 1e9 / wall : 0.0;
    std::fprintf(stderr, "\rtonvex-capture: %s emulated, scene %d, %.1fx real time\033[K",
                 clock_text(t).c_str(), scene, speed);
    std::fflush(stderr);
    shown_ = true;
  }
  void clear() {
    if (shown_) std::fputs("\r\033[K", stderr);
    shown_ = false;
  }

 private:
  bool on_;
  bool shown_ = false;
  std::chrono::steady_clock::time_point start_, last_;
};

}  // namespace

CaptureOutcome capture_show(const CaptureOptions& options) {
  CaptureOutcome outcome;
  Recorder recorder(options);
  if (!recorder.open()) {
    outcome.written = false;
    outcome.errors = recorder.errors();
    return outcome;
  }
  Progress progress(options.progress && isatty(STDERR_FILENO));

  HeadlessOptions run;
  run.folder = options.data_folder;
  run.limit = options.until;
  if (options.esc_at) {
    run.keys.push_back({*options.esc_at, 0x01});
    run.keys.push_back({*options.esc_at, 0x81});
  }
  run.kit_config.defaults = options.sound;
  if (recorder.wants_sound())
    run.kit_config.sample_sink = [&](const void* data, std::size_t bytes) { recorder.sound(data, bytes); };
  run.kit_config.mark_sink = [&](std::int32_t value, pc::Nanos heard) { recorder.mark(value, heard); };
  run.on_mode = [&](std::uint8_t mode) { recorder.mode(mode, pc::machine().now()); };
  run.on_event = [&](const std::string& text) { recorder.event(text, pc::machine().now()); };
  run.on_frame = [&](const pc::DisplayedFrame& frame) {
    recorder.frame(frame, kit::last_sync_value());
    progress.update(frame.time, recorder.scene());
  };

  outcome.show = run_headless(run);
  progress.clear();
  outcome.written = recorder.finish();
  outcome.errors = recorder.errors();
  outcome.warnings = recorder.warnings();
  return outcome;
}

int capture_main(int argc, char** argv) {
  CaptureOptions options;
  const CommandLine line = parse_capture_args(std::vector<std::string>(argv + 1, argv + argc), options);
  if (line.outcome != CommandLine::run) {
    bool have_frames = false;
    return answer_command_line(line, kCaptureHelp, capture_option_table(options, have_frames));
  }
  // Before any file is made: a recording of a show that cannot start would be empty.
  const std::string given = options.data_folder;
  options.data_folder = find_data_folder(given);
  if (!data_folder_ready(kCaptureHelp.program, given, options.data_folder)) return 1;
  const CaptureOutcome outcome = capture_show(options);
  std::fwrite(outcome.show.out.data(), 1, outcome.show.out.size(), stdout);
  std::fflush(stdout);
  std::fwrite(outcome.show.err.data(), 1, outcome.show.err.size(), stderr);
  for (const std::string& w : outcome.warnings) std::fprintf(stderr, "tonvex-capture: %s\n", w.c_str());
  for (const std::string& e : outcome.errors) std::fprintf(stderr, "tonvex-capture: %s\n", e.c_str());
  if (!outcome.written) return 1;
  return outcome.show.status;
}

}  // namespace host
