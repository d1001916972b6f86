/*
 * Passes what the show displays and plays to the outputs that were asked for: log, video, sound,
 * PNG pictures and memory dumps. The constructor works out where a clip begins, open() creates the
 * sinks, the show's calls then feed them, and finish() fills up the sound and closes them. Sound
 * is placed by counting bytes from emulated time 0, including those dropped before a clip, so
 * sound_bytes_ is a position in the run and not the size of a file. An output that was not asked
 * for is a null pointer, tested before each use.
 */
#include "host/capture/recorder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "host/capture/ffmpeg.h"
#include "host/capture/log.h"
#include "host/capture/wav.h"
#include "host/capture/y4m.h"
#include "host/image.h"
#include "host/png.h"
#include "host/watch.h"

namespace host {
namespace {

// Six digits at least, so that names sort in frame order: frame 12 gives frame-000012.png. Longer
// numbers are not cut.
std::string frame_file(const std::string& folder, std::int64_t number, const char* ext) {
  char name[48];
  std::snprintf(name, sizeof name, "/frame-%06lld.%s", static_cast<long long>(number), ext);
  return folder + name;
}

bool write_file(const std::string& path, const std::uint8_t* data, std::size_t n, std::string& error) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  bool ok = f && std::fwrite(data, 1, n, f) == n;
  // Saved before fclose, which may change errno.
  int why = errno;
  // Buffered bytes may reach the disk only here, so a failing fclose counts as a failed write. Its
  // reason is taken only if nothing failed earlier.
  if (f && std::fclose(f) != 0 && ok) {
    ok = false;
    why = errno;
  }
  if (!ok) error = path + ": " + std::strerror(why);
  return ok;
}

bool make_folder(const std::string& folder, std::string& error) {
  std::error_code ec;
  // The result is not used because it is also false when the folder already exists; ec alone tells
  // a failure.
  std::filesystem::create_directories(folder, ec);
  if (ec) error = folder + ": " + ec.message();
  return !ec;
}

// Every file the recorder writes may name folders that do not exist yet: they are made, as the folders
// of --png and --dump are.
bool make_parent(const std::string& file, std::string& error) {
  const std::filesystem::path parent = std::filesystem::path(file).parent_path();
  return parent.empty() || make_folder(parent.string(), error);
}

}  // namespace

Recorder::Recorder(const CaptureOptions& options)
    : options_(options), chosen_seen_(options.frames.size()), gain_(options.volume / 100.0) {
  if (options.from) {
    // The clip opens on the frame that is on screen at --from, and its sound on that frame's first
    // sample, so the two start together as they do at emulated time 0.
    first_frame_ = pc::vga_timing::frame_at(*options.from);
    const auto rate = static_cast<std::uint64_t>(options.sound.rate);
    const auto start = static_cast<std::uint64_t>(pc::vga_timing::frame_start(first_frame_));
    // Rounds to a whole sample frame before multiplying by its size. With 4 bytes a sample frame,
    // a start at sample 100.6 becomes 101 and byte 404; rounding the bytes instead would give 402,
    // inside a sample frame, and mix up the channels.
    first_sound_byte_ = (start * rate + pc::kSecond / 2) / pc::kSecond * bytes_per_sample_frame();
    log_started_ = false;
  }
}

// Once a line at or after --from has come, the log stays open, even to a later line with an
// earlier time. log_started_ may be false only when --from was given, as the time is dereferenced
// here.
bool Recorder::log_takes(pc::Nanos t) {
  if (!log_started_ && t >= *options_.from) log_started_ = true;
  return log_ && log_started_;
}

Recorder::~Recorder() = default;

// A failure does not end the opening: the other outputs are still tried, and the result tells
// whether all of them worked.
bool Recorder::open() {
  std::string error;
  if (!options_.log.empty()) {
    log_ = std::make_unique<CaptureLog>();
    if (!make_parent(options_.log, error) || !log_->open(options_.log, error)) fail(error);
  }
  if (!options_.video.empty() && !make_parent(options_.video, error)) {
    fail(error);
  } else if (options_.video.ends_with(".y4m")) {
    y4m_ = std::make_unique<Y4mWriter>();
    if (!y4m_->open(options_.video, error)) fail(error);
  } else if (!options_.video.empty()) {
    ffmpeg_ = std::make_unique<FfmpegPipe>();
    if (!ffmpeg_->start(options_.video, options_.video_size, options_.quality, options_.sound, error)) {
      fail(error);
      // Without this, wants_sound(), done() and finish() would go on using a pipe that never
      // started.
      ffmpeg_.reset();
    }
  }
  if (!options_.audio.empty()) {
    wav_ = std::make_unique<WavWriter>();
    if (!make_parent(options_.audio, error) ||
        !wav_->open(options_.audio, options_.sound.rate, options_.sound.sixteen_bit ? 16 : 8,
                    options_.sound.stereo ? 2 : 1, error))
      fail(error);
  }
  if (!options_.png_folder.empty() && !make_folder(options_.png_folder, error)) fail(error);
  if (!options_.dump_folder.empty() && !make_folder(options_.dump_folder, error)) fail(error);
  running_ = true;
  return errors_.empty();
}

bool Recorder::wants_sound() const { return wav_ || ffmpeg_; }

pc::Nanos Recorder::done() const { return ffmpeg_ ? ffmpeg_->encoded() : last_frame_end_; }

// The frame's number and time are kept even before the clip, since finish() needs them for its
// warnings and for the length of the sound. The log is gated by time, the pictures by frame
// number, because the clip's first frame may begin before --from.
void Recorder::frame(const pc::DisplayedFrame& frame, std::int32_t sync) {
  last_frame_ = frame.number;
  last_frame_end_ = frame.time;
  if (log_takes(frame.time)) log_->frame(frame, sync);
  if (frame.number >= first_frame_) {
    if (ffmpeg_) ffmpeg_->video(frame);
    if (y4m_) y4m_->write(frame);
  }
  check_sinks();
  // The sinks are checked before this, so a failure in one of them also stops the pictures and
  // dumps.
  if (failed_ || frame.number < first_frame_ || options_.frames.empty() || !frame_selected(options_.frames, frame.number)) return;
  // Marks each range that holds the frame, not just the first: with "10-20,15", frame 15 marks
  // both, and neither gets a warning.
  for (std::size_t i = 0; i < options_.frames.size(); ++i)
    if (frame.number >= options_.frames[i].first && frame.number <= options_.frames[i].last) chosen_seen_[i] = true;
  std::string error;
  if (!options_.dump_folder.empty()) {
    if (!write_file(frame_file(options_.dump_folder, frame.number, "vram"), frame.vram.data(), frame.vram.size(),
                    error) ||
        !write_file(frame_file(options_.dump_folder, frame.number, "dac"), frame.dac.data(), frame.dac.size(),
                    error))
      fail(error);
  }
  if (!options_.png_folder.empty()) {
    const std::vector<std::uint8_t> rgb = frame_to_rgb(frame);
    const ImageSize size = options_.png_scale.value_or(ImageSize{pc::kScreenWidth, pc::kScreenHeight});
    if (!write_png(frame_file(options_.png_folder, frame.number, "png"),
                   options_.png_scale ? scale_sharp(rgb, size) : rgb, size, error))
      fail(error);
  }
}

// The write calls return nothing that is looked at, so a failed write shows up here, once a frame.
// Later failures are left to the closing calls in finish().
void Recorder::check_sinks() {
  std::string error;
  if (log_ && !log_->error().empty()) fail(log_->error());
  if (y4m_ && !y4m_->error().empty()) fail(y4m_->error());
  if (wav_ && !wav_->error().empty()) fail(wav_->error());
  if (ffmpeg_ && ffmpeg_->failed(error)) fail(error);
}

std::size_t Recorder::bytes_per_sample_frame() const {
  return options_.sound.bytes_per_frame();
}

// Silence is 0 in signed 16-bit samples but the midpoint 0x80 in unsigned 8-bit ones. It goes
// through sound(), so it is counted and clipped like any other sound.
void Recorder::silence(std::size_t frames) {
  const std::vector<std::uint8_t> zero(frames * bytes_per_sample_frame(), options_.sound.sixteen_bit ? 0x00 : 0x80);
  if (!zero.empty()) sound(zero.data(), zero.size());
}

void Recorder::sound(const void* data, std::size_t bytes) {
  // Before the clip: counted, not written.
  const std::uint64_t skip = first_sound_byte_ > sound_bytes_ ? std::min<std::uint64_t>(first_sound_byte_ - sound_bytes_, bytes) : 0;
  // Counts the skipped bytes too. With the clip at byte 1000 and 900 counted, a block of 300 skips
  // 100, writes 200 and leaves the count at 1200.
  sound_bytes_ += bytes;
  const auto* from = static_cast<const std::uint8_t*>(data) + skip;
  bytes -= static_cast<std::size_t>(skip);
  if (bytes == 0) return;
  // The caller's data is const, so the gain works on a copy. At volume 100 the bytes go through
  // untouched.
  if (gain_.target() != 1.0) {
    scaled_.assign(from, from + bytes);
    gain_.apply(scaled_.data(), bytes, options_.sound.sixteen_bit, options_.sound.stereo ? 2 : 1, options_.sound.rate);
    from = scaled_.data();
  }
  if (wav_) wav_->write(from, bytes);
  if (ffmpeg_) ffmpeg_->audio(from, bytes);
}

void Recorder::event(const pc::ShowEvent& e, pc::Nanos now) {
  if (log_takes(now)) log_->event(e, now);
  // A result of 0 means that the event opens no scene, and the current one stays.
  if (const int scene = scene_opened(e)) scene_ = scene;
  // The pad is measured from time 0, not from the last sound, so it is right only if no sound came
  // before. A start at 2 s and 44100 Hz gives 88200 sample frames.
  if (e.kind == pc::ShowEvent::Kind::play && wants_sound()) {
    // The kit counts its samples from this instant, so its sample n is heard at now + n / rate; with pad
    // samples of silence before it, sample pad + n of the file is heard at (pad + n) / rate, within half a
    // sample of that.
    silence(static_cast<std::size_t>((now * options_.sound.rate + pc::kSecond / 2) / pc::kSecond));
  }
}

void Recorder::mode(std::uint8_t mode, pc::Nanos now) {
  if (log_takes(now)) log_->mode(mode, now);
}

// Gated by the time the mark is heard, which is also the time logged.
void Recorder::mark(std::int32_t value, pc::Nanos heard) {
  if (log_takes(heard)) log_->mark(value, heard);
}

bool Recorder::finish() {
  if (options_.from && last_frame_ < first_frame_)
    warnings_.push_back("the show ended (frame " + std::to_string(last_frame_) + ") before --from (frame " +
                        std::to_string(first_frame_) + "): nothing was recorded");
  for (std::size_t i = 0; i < options_.frames.size(); ++i) {
    // One displayed frame is enough: 100-120 gets no warning if the show ended at 110.
    if (chosen_seen_[i]) continue;
    const FrameRange& r = options_.frames[i];
    std::string frames = std::to_string(r.first);
    if (r.last != r.first) frames.append("-").append(std::to_string(r.last));
    warnings_.push_back("frame " + frames + " was never displayed (the last was frame " +
                        std::to_string(last_frame_) + ")");
  }
  if (wants_sound()) {
    // The sound runs to the end of the last displayed frame, as the picture does: after the music stops
    // (or if it never started) a device plays silence.
    const auto end = static_cast<std::size_t>((last_frame_end_ * options_.sound.rate + pc::kSecond / 2) / pc::kSecond);
    const std::size_t have = sound_bytes_ / bytes_per_sample_frame();
    // Both counts start at time 0, so a clip needs no correction. With 132300 sample frames due
    // and 130000 there, 2300 are added; sound that is already longer is not cut. This must come
    // before the sinks are closed.
    if (have < end) silence(end - have);
  }
  std::string error;
  if (log_ && !log_->close(error)) fail(error);
  if (y4m_ && !y4m_->close(error)) fail(error);
  if (wav_ && !wav_->close(error)) fail(error);
  if (ffmpeg_ && !ffmpeg_->finish(error, on_progress_)) fail(error);
  log_.reset();
  y4m_.reset();
  wav_.reset();
  ffmpeg_.reset();
  return errors_.empty();
}

}  // namespace host
