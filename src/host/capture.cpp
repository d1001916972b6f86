/*
 * Runs the show once on the headless host and records it as video, sound, pictures, raw memory
 * dumps and a log, whichever the options ask for. capture_main parses the arguments, calls
 * capture_show and prints what comes back. capture_show works in three stages: it opens the
 * outputs, hands callbacks to run_headless, and closes the outputs once the run is over. The
 * callbacks refer to its local variables, such as the scene number that the event callback sets
 * and the frame callback reads, so they must not be called after it returns.
 */
#include "host/capture.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>

#include "host/capture_ffmpeg.h"
#include "host/capture_image.h"
#include "host/capture_log.h"
#include "host/capture_png.h"
#include "host/capture_wav.h"
#include "host/capture_y4m.h"
#include "kit/kit.h"
#include "pc/pc.h"

namespace host {
namespace {

// The length test comes first: without it the unsigned subtraction would wrap for a string shorter
// than the tail.
bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Zero padding keeps the files in frame order when sorted by name: frame 42 as png gives
// folder/frame-000042.png.
std::string frame_file(const std::string& folder, std::int64_t number, const char* ext) {
  char name[48];
  std::snprintf(name, sizeof name, "/frame-%06lld.%s", static_cast<long long>(number), ext);
  return folder + name;
}

bool write_file(const std::string& path, const std::uint8_t* data, std::size_t n, std::string& error) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  bool ok = f && std::fwrite(data, 1, n, f) == n;
  // Buffered data may reach the disk only at fclose, so a full disk can show up here after a
  // successful fwrite.
  if (f && std::fclose(f) != 0) ok = false;
  if (!ok) error = path + ": cannot write";
  return ok;
}

bool make_folder(const std::string& folder, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // Success is judged by ec, not by the return value, which is false also when the folder already
  // exists.
  if (ec) error = folder + ": " + ec.message();
  return !ec;
}

// "1:23.4": emulated time for the progress line.
std::string clock_text(pc::Nanos t) {
  char buf[32];
  // Whole tenths of a second, cut off rather than rounded: 83.456 s gives 834, so 834 / 600 = 1
  // minute, 83 % 60 = 23 seconds and 4 tenths.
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
    // Emulated seconds per wall second: 60 s of show recorded in 4 s reads 15.0x.
    const double speed = wall > 0 ? static_cast<double>(t) / 1e9 / wall : 0.0;
    std::fprintf(stderr, "\rtonvex-capture: %s emulated, scene %d, %.1fx real time\033[K",
                 clock_text(t).c_str(), scene, speed);
    std::fflush(stderr);
    shown_ = true;
  }
  void clear() {
    // Nothing is sent unless a line was drawn, so a redirected stderr gets no escape codes.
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
  // Notes the message and carries on, so that several bad outputs are reported together; the check
  // after the last one is opened stops the run.
  auto fail = [&](const std::string& message) {
    outcome.errors.push_back(message);
    outcome.written = false;
  };
  std::string error;

  // ---- the sinks, opened before the show starts so that a mistake costs nothing ----
  std::optional<CaptureLog> log;
  if (!options.log.empty()) {
    log.emplace();
    if (!log->open(options.log, error)) fail(error);
  }
  std::optional<Y4mWriter> y4m;
  std::optional<FfmpegPipe> ffmpeg;
  // Only the ffmpeg output carries sound along with the pictures; a .y4m recording has sound only
  // if a WAV file is asked for too.
  if (ends_with(options.video, ".y4m")) {
    y4m.emplace();
    if (!y4m->open(options.video, error)) fail(error);
  } else if (!options.video.empty()) {
    ffmpeg.emplace();
    if (!ffmpeg->start(options.video, options.video_size, options.sound, error)) {
      fail(error);
      ffmpeg.reset();
    }
  }
  std::optional<WavWriter> wav;
  if (!options.audio.empty()) {
    wav.emplace();
    if (!wav->open(options.audio, options.sound.rate, options.sound.sixteen_bit ? 16 : 8,
                   options.sound.stereo ? 2 : 1, error))
      fail(error);
  }
  if (!options.png_folder.empty() && !make_folder(options.png_folder, error)) fail(error);
  if (!options.dump_folder.empty() && !make_folder(options.dump_folder, error)) fail(error);
  if (!outcome.written) return outcome;

  const bool want_sound = wav || ffmpeg;
  // One sample for every channel: 4 bytes for 16-bit stereo, 1 for 8-bit mono.
  const std::size_t bytes_per_frame =
      static_cast<std::size_t>((options.sound.sixteen_bit ? 2 : 1) * (options.sound.stereo ? 2 : 1));
  auto sound = [&](const void* data, std::size_t bytes) {
    if (wav) wav->write(data, bytes);
    if (ffmpeg) ffmpeg->audio(data, bytes);
  };

  Progress progress(options.progress && isatty(STDERR_FILENO));
  int scene = 0;
  std::int64_t last_frame = -1;
  // One flag for each chosen range, not for each frame: a range counts as seen once any frame in
  // it is displayed.
  std::vector<bool> chosen_seen(options.frames.size(), false);

  HeadlessOptions run;
  run.folder = options.data_folder;
  run.limit = options.until;
  if (options.esc_at) {
    // Scan codes of the Esc key: 0x01 pressed, then the same code with bit 7 set for released.
    run.keys.push_back({*options.esc_at, 0x01});
    run.keys.push_back({*options.esc_at, 0x81});
  }
  run.kit_config.defaults = options.sound;
  if (want_sound) run.kit_config.sample_sink = sound;
  if (log) run.kit_config.mark_sink = [&](std::int32_t value, pc::Nanos heard) { log->mark(value, heard); };
  run.on_mode = [&](std::uint8_t mode) {
    if (log) log->mode(mode, pc::machine().now());
  };
  run.on_event = [&](const std::string& text) {
    const pc::Nanos now = pc::machine().now();
    if (log) log->event(text, now);
    // The digit after the fixed 14 characters is the scene: "open tonvex.003" gives 3.
    if (text.rfind("open tonvex.00", 0) == 0 && text.size() == 15) scene = text[14] - '0';
    if (text == "play" && want_sound) {
      // The sound file starts at emulated time 0, like the frames: silence up to the first sample. The
      // kit counts its samples from this instant, so sample n is heard at (pad + n) / rate.
      const std::uint64_t pad = static_cast<std::uint64_t>(
          (now * options.sound.rate + pc::kSecond / 2) / pc::kSecond);
      // The pad is rounded to the nearest sample: 0.5 s at 44100 Hz is 22050, or 88200 bytes in
      // 16-bit stereo. Silence is 0 for signed 16-bit samples but the midpoint 0x80 for unsigned
      // 8-bit ones.
      const std::vector<std::uint8_t> silence(pad * bytes_per_frame, options.sound.sixteen_bit ? 0x00 : 0x80);
      if (!silence.empty()) sound(silence.data(), silence.size());
    }
  };
  run.on_frame = [&](const pc::DisplayedFrame& frame) {
    last_frame = frame.number;
    if (log) log->frame(frame, kit::last_sync_value());
    std::vector<std::uint8_t> rgb;
    if (ffmpeg) {
      rgb = frame_to_rgb(frame);
      ffmpeg->video(rgb);
    }
    if (y4m) y4m->write(frame);
    // An empty list selects no frames, so neither dumps nor PNGs are written without one.
    if (!options.frames.empty() && frame_selected(options.frames, frame.number)) {
      for (std::size_t i = 0; i < options.frames.size(); ++i)
        if (frame.number >= options.frames[i].first && frame.number <= options.frames[i].last) chosen_seen[i] = true;
      std::string e;
      if (!options.dump_folder.empty()) {
        if (!write_file(frame_file(options.dump_folder, frame.number, "vram"), frame.vram.data(), frame.vram.size(), e) ||
            !write_file(frame_file(options.dump_folder, frame.number, "dac"), frame.dac.data(), frame.dac.size(), e))
          fail(e);
      }
      if (!options.png_folder.empty()) {
        // The conversion is done at most once a frame: ffmpeg's copy is reused if there is one.
        if (rgb.empty()) rgb = frame_to_rgb(frame);
        const ImageSize size = options.png_scale.value_or(ImageSize{pc::kScreenWidth, pc::kScreenHeight});
        const std::vector<std::uint8_t> picture =
            options.png_scale ? scale_sharp(rgb, size) : rgb;
        if (!write_png(frame_file(options.png_folder, frame.number, "png"), picture, size, e)) fail(e);
      }
    }
    progress.update(frame.time, scene);
  };

  outcome.show = run_headless(run);
  progress.clear();

  // With frames 100 to 120 chosen and a show that ends at frame 90, this warns of "frame 100-120".
  // A last frame of -1 means that none was displayed.
  for (std::size_t i = 0; i < options.frames.size(); ++i)
    if (!chosen_seen[i])
      outcome.warnings.push_back("frame " + std::to_string(options.frames[i].first) +
                                 (options.frames[i].last != options.frames[i].first
                                      ? "-" + std::to_string(options.frames[i].last)
                                      : std::string()) +
                                 " was never displayed (the last was frame " + std::to_string(last_frame) + ")");
  // Each output is closed whether or not an earlier one failed, and every failure adds its own
  // message.
  if (log && !log->close(error)) fail(error);
  if (y4m && !y4m->close(error)) fail(error);
  if (wav && !wav->close(error)) fail(error);
  if (ffmpeg && !ffmpeg->finish(error)) fail(error);
  return outcome;
}

int capture_main(int argc, char** argv) {
  CaptureOptions options;
  std::string error;
  if (!parse_capture_args(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
    // A request for help arrives as the error text "help"; it is answered on stdout with status 0,
    // unlike a real mistake.
    if (error == "help") {
      std::fputs(kCaptureUsage, stdout);
      return 0;
    }
    std::fprintf(stderr, "tonvex-capture: %s\n%s", error.c_str(), kCaptureUsage);
    return 2;
  }
  const CaptureOutcome outcome = capture_show(options);
  std::fwrite(outcome.show.out.data(), 1, outcome.show.out.size(), stdout);
  // Flushed before anything goes to stderr, so that the show's normal output comes first when both
  // reach the same terminal.
  std::fflush(stdout);
  std::fwrite(outcome.show.err.data(), 1, outcome.show.err.size(), stderr);
  for (const std::string& w : outcome.warnings) std::fprintf(stderr, "tonvex-capture: %s\n", w.c_str());
  for (const std::string& e : outcome.errors) std::fprintf(stderr, "tonvex-capture: %s\n", e.c_str());
  // A failed file outranks the show's own exit status.
  if (!outcome.written) return 1;
  return outcome.show.status;
}

}  // namespace host
