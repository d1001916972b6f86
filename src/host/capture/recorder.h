// The recorder's sinks behind one front: the headless host's frames, the kit's sound and marks, and the
// show's events go in; the files that the options ask for come out.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/capture/options.h"
#include "kit/gain.h"
#include "pc/machine.h"
#include "pc/runtime.h"

namespace host {

class CaptureLog;
class Y4mWriter;
class WavWriter;
class FfmpegPipe;

class Recorder {
 public:
  explicit Recorder(const CaptureOptions& options);
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Opens every file; false (with errors) if one cannot be, before anything has run.
  bool open();
  bool wants_sound() const;

  void frame(const pc::DisplayedFrame& frame, std::int32_t sync);
  // Mixed sound in the options' format, in order from the first sample.
  void sound(const void* data, std::size_t bytes);
  // A show run's event at emulated time now. play marks the first sample's time: the sound files start
  // at emulated time 0, like the frames, with silence up to it.
  void event(const pc::ShowEvent& e, pc::Nanos now);
  void mode(std::uint8_t mode, pc::Nanos now);
  void mark(std::int32_t value, pc::Nanos heard);
  // Closes every file. False if anything could not be written. ffmpeg may take a while to encode what it
  // still holds: on_progress is called whenever done() moves on meanwhile.
  bool finish();
  void set_progress(std::function<void()> on_progress) { on_progress_ = std::move(on_progress); }

  // How much of the recording is done, in emulated time: through ffmpeg, what it has encoded and written;
  // otherwise the frames written.
  pc::Nanos done() const;

  // The scene whose file was opened last (0 before the first).
  int scene() const { return scene_; }
  const std::vector<std::string>& errors() const { return errors_; }
  // A file could not be written while the show ran (its line is in errors): the run is to stop. Only the
  // first such failure is said; the files still open are closed whole.
  bool failed() const { return failed_; }
  const std::vector<std::string>& warnings() const { return warnings_; }

 private:
  // Before the run every file's trouble is said; from the run on, the first one's alone.
  void fail(const std::string& message) {
    if (failed_) return;
    errors_.push_back(message);
    failed_ = running_;
  }
  // Looks at each sink for a write that failed.
  void check_sinks();
  std::size_t bytes_per_sample_frame() const;
  // frames sample frames of silence in the sound files.
  void silence(std::size_t frames);
  // Whether a log line at emulated time t is in the clip: from the first line at or after --from on.
  bool log_takes(pc::Nanos t);

  const CaptureOptions& options_;
  std::unique_ptr<CaptureLog> log_;
  std::unique_ptr<Y4mWriter> y4m_;
  std::unique_ptr<WavWriter> wav_;
  std::unique_ptr<FfmpegPipe> ffmpeg_;
  std::vector<bool> chosen_seen_;
  std::int64_t last_frame_ = -1;
  pc::Nanos last_frame_end_ = 0;  // the latch of the last displayed frame: the end of its period
  std::uint64_t sound_bytes_ = 0;
  // The clip (--from): its first frame, its first sample in the whole run's sound, and whether the log
  // has reached it.
  std::int64_t first_frame_ = 0;
  std::uint64_t first_sound_byte_ = 0;
  bool log_started_ = true;
  kit::Gain gain_;
  std::vector<std::uint8_t> scaled_;  // sound at --volume
  int scene_ = 0;
  bool running_ = false, failed_ = false;
  std::vector<std::string> errors_, warnings_;
  std::function<void()> on_progress_;
};

}  // namespace host
