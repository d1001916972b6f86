#include "host/capture/capture.h"

#include <unistd.h>

#include <xmp.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "host/capture/outputs.h"
#include "host/capture/recorder.h"
#include "host/capture/stop_signals.h"
#include "host/data_folder.h"
#include "kit/kit.h"
#include "pc/pc.h"
#include "state/data_files.h"

namespace host {
namespace {

// "1:23.4": emulated time for the progress line.
std::string clock_text(pc::Nanos t) {
  char buf[32];
  const long long tenths = t / (100 * pc::kMilli);
  std::snprintf(buf, sizeof buf, "%lld:%02lld.%lld", tenths / 600, tenths / 10 % 60, tenths % 10);
  return buf;
}

// How long the show will run, for the time left: as long as its music (libxmp's reckoning of the module's
// first sequence), unless --until comes first. 0 when the module cannot be read (the run will say why).
pc::Nanos expected_length(const CaptureOptions& options) {
  pc::Nanos length = 0;
  xmp_context ctx = xmp_create_context();
  if (!ctx) return 0;
  const std::string path = options.data_folder + "/" + show::kModuleFile;
  if (xmp_load_module(ctx, path.c_str()) == 0) {
    xmp_module_info info;
    xmp_get_module_info(ctx, &info);
    if (info.num_sequences > 0 && info.seq_data) length = static_cast<pc::Nanos>(info.seq_data[0].duration) * pc::kMilli;
    xmp_release_module(ctx);
  }
  xmp_free_context(ctx);
  return std::min(length, options.until);
}

// The progress line: how much is recorded (through ffmpeg: encoded and written, which is what takes the
// time), how fast, and how long the rest will take at that speed. Rewritten in place at most five times a
// wall second, cleared at the end.
class Progress {
 public:
  Progress(bool on, pc::Nanos length)
      : on_(on), length_(length), start_(std::chrono::steady_clock::now()), last_(start_) {}
  void update(pc::Nanos done, int scene) {
    if (!on_) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < std::chrono::milliseconds(200)) return;
    last_ = now;
    const double wall = std::chrono::duration<double>(now - start_).count();
    const double speed = wall > 0 ? static_cast<double>(done) / 1e9 / wall : 0.0;
    std::string line = "tonvex-capture: " + clock_text(done);
    if (length_ > 0) line += " of " + clock_text(std::max(length_, done));
    char rest[96];
    std::snprintf(rest, sizeof rest, " recorded, scene %d, %.1fx real time", scene, speed);
    line += rest;
    if (length_ > 0 && speed > 0) {
      const auto left = static_cast<long long>(static_cast<double>(std::max<pc::Nanos>(length_ - done, 0)) / 1e9 / speed + 0.5);
      std::snprintf(rest, sizeof rest, ", %lld:%02lld left", left / 60, left % 60);
      line += rest;
    }
    std::fprintf(stderr, "\r%s\033[K", line.c_str());
    std::fflush(stderr);
    shown_ = true;
  }
  void clear() {
    if (shown_) std::fputs("\r\033[K", stderr);
    shown_ = false;
  }

 private:
  bool on_;
  pc::Nanos length_;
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
  const bool show_progress = options.progress && isatty(STDERR_FILENO);
  Progress progress(show_progress, show_progress ? expected_length(options) : 0);
  recorder.set_progress([&] { progress.update(recorder.done(), recorder.scene()); });

  HeadlessOptions run;
  run.folder = options.data_folder;
  run.program = kCaptureHelp.program;
  run.limit = options.until;
  if (options.esc_at) {
    run.keys.push_back({*options.esc_at, pc::scan::esc});
    run.keys.push_back({*options.esc_at, pc::scan::released(pc::scan::esc)});
  }
  // A signal, or a file that can no longer be written, ends the show in order; the files close whole.
  run.stop_asked = [&] {
    if (recorder.failed()) return 1;
    const int sig = stop_signal();
    return sig ? 128 + sig : 0;
  };
  run.kit_config.defaults = options.sound;
  if (recorder.wants_sound())
    run.kit_config.sample_sink = [&](const void* data, std::size_t bytes) { recorder.sound(data, bytes); };
  run.kit_config.mark_sink = [&](std::int32_t value, pc::Nanos heard) { recorder.mark(value, heard); };
  run.on_mode = [&](std::uint8_t mode) { recorder.mode(mode, pc::machine().now()); };
  run.on_event = [&](const pc::ShowEvent& e) { recorder.event(e, pc::machine().now()); };
  run.on_frame = [&](const pc::DisplayedFrame& frame) {
    recorder.frame(frame, kit::last_sync_value());
    progress.update(recorder.done(), recorder.scene());
  };

  outcome.show = run_headless(run);
  outcome.written = recorder.finish();
  progress.clear();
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
  if (const std::string clash = output_clash(options); !clash.empty()) {
    std::fprintf(stderr, "%s: %s\n", kCaptureHelp.program, clash.c_str());
    return 2;
  }
  install_stop_signals();
  const CaptureOutcome outcome = capture_show(options);
  std::fwrite(outcome.show.out.data(), 1, outcome.show.out.size(), stdout);
  std::fflush(stdout);
  std::fwrite(outcome.show.err.data(), 1, outcome.show.err.size(), stderr);
  for (const std::string& w : outcome.warnings) std::fprintf(stderr, "tonvex-capture: %s\n", w.c_str());
  for (const std::string& e : outcome.errors) std::fprintf(stderr, "tonvex-capture: %s\n", e.c_str());
  if (const int sig = stop_signal(); sig && outcome.show.status == 128 + sig)
    std::fprintf(stderr, "tonvex-capture: %s: stopped at %s of the show (frame %lld), every file closed whole\n",
                 signal_name(sig).c_str(), clock_text(outcome.show.end_time).c_str(),
                 static_cast<long long>(outcome.show.frames));
  if (!outcome.written) return 1;
  return outcome.show.status;
}

}  // namespace host
