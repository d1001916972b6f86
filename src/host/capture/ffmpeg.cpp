#include "host/capture/ffmpeg.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/capture/matroska.h"
#include "host/capture/yuv420.h"
#include "host/image.h"
#include "pc/machine.h"

extern char** environ;

namespace host {
namespace {

// Sound and pictures waiting for ffmpeg: about seventy frames at 1280 x 960 before the recorder waits (the
// repeats the show ends on count their whole size, though they take no memory of their own).
constexpr std::size_t kPendingLimit = 128u << 20;
// Threads that scale the frames, and the new frames that may wait for them before the show's thread waits.
constexpr int kScaleThreads = 2;
constexpr std::size_t kJobsLimit = 8;
// The pipe to ffmpeg holds this much (Linux's usual limit for a user): a frame goes in a few writes.
constexpr int kPipeBytes = 1 << 20;
// ffmpeg that has neither taken a byte nor reported nor read or written anything for this long is stuck
// (a full disk can leave it waiting on itself); one that has said an error has this much less.
constexpr auto kStuck = std::chrono::seconds(10);
constexpr auto kStuckAfterError = std::chrono::seconds(1);
// How often a wait on ffmpeg looks at the clock.
constexpr int kLookMs = 200;
// ffmpeg's error lines kept to pass on, at most.
constexpr std::size_t kSaidLimit = 16u << 10;

// What a process has read and written through system calls, in bytes (its /proc/PID/io), or 0.
std::uint64_t io_bytes(pid_t pid) {
  std::FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/io").c_str(), "r");
  if (!f) return 0;
  std::uint64_t total = 0;
  char key[32];
  unsigned long long value;
  while (std::fscanf(f, "%31s %llu", key, &value) == 2)
    if (std::strcmp(key, "rchar:") == 0 || std::strcmp(key, "wchar:") == 0) total += value;
  std::fclose(f);
  return total;
}

// Whether the file system that holds path has no room left for a file's data (for this user: root may
// use the blocks kept back for it). ffmpeg may not say so, or only at the end.
bool no_room_for(const std::string& path) {
  struct statvfs fs {};
  if (statvfs(path.c_str(), &fs) != 0) return false;
  return (geteuid() == 0 ? fs.f_bfree : fs.f_bavail) == 0;
}

std::string how_it_ended(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status))
    return "killed by signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
  return "ended";
}

}  // namespace

std::string find_on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  for (;;) {
    const auto colon = dirs.find(':', start);
    // An empty entry is the current folder.
    std::string candidate = colon == start || start == dirs.size() ? std::string(".") : dirs.substr(start, colon - start);
    candidate.append("/").append(program);
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string::npos) return "";
    start = colon + 1;
  }
}

std::vector<std::string> ffmpeg_arguments(const std::string& output, VideoQuality quality,
                                          const kit::Settings& sound, int video_fd, int audio_fd, int progress_fd) {
  const bool mkv = output.size() >= 4 && output.substr(output.size() - 4) == ".mkv";
  // The frames come scaled, in 4:2:0, only those that differ from the one before, each with its time in
  // microseconds (matroska.h): put back on the display's clock, a frame's time is a whole number of its
  // frames again, as exact as a count of frames.
  const std::string frame_period = std::to_string(kFrameSecondsNum) + "/" + std::to_string(kFrameSecondsDen);
  const std::string filter = "settb=expr=" + frame_period + ",setsar=1";
  // The colour planes get the finer steps that the slower presets (with their psychovisual tuning) give
  // them by themselves. share: a quick search that looks back over several pictures (ref=8: the show
  // shows the same pictures again, as its flip book and its fades do) and plans ahead (the macroblock
  // tree), tuned for fidelity rather than the eye's tricks, at a CRF that keeps the whole show under
  // 100 MB (bench/recording-size), its colour planes a step finer still than the others'. fast: the quickest search, at a CRF low enough that every scene is at
  // least as close to the show's own pictures as "fast" at CRF 18 was when it encoded every repeat:
  // about twice as large. small: a slower search that puts as sharp a picture in fewer bytes, in about twice
  // share's time.
  std::vector<std::string> encoder;
  switch (quality) {
    case VideoQuality::share:
      encoder = {"-preset", "veryfast", "-tune", "psnr", "-crf", "14.6", "-x264-params",
                 "chroma-qp-offset=-3:ref=8:bframes=5"};
      break;
    case VideoQuality::fast:
      encoder = {"-preset", "superfast", "-crf", "13", "-x264-params", "chroma-qp-offset=-2"};
      break;
    case VideoQuality::small:
      encoder = {"-preset", "slow", "-tune", "animation", "-crf", "18"};
      break;
  }
  std::vector<std::string> args = {
      "-hide_banner", "-nostdin", "-loglevel", "error", "-y",
      // A few frames in hand (each is over a megabyte): the recorder holds the rest. Matroska says all
      // about its frames in its header: ffmpeg is not to read seconds of them to find out.
      "-f", "matroska", "-thread_queue_size", "16", "-probesize", "32", "-analyzeduration", "0",
      "-i", "pipe:" + std::to_string(video_fd),
      "-f", sound.sixteen_bit ? "s16le" : "u8", "-ar", std::to_string(sound.rate),
      // Raw sound says all about itself in its options: ffmpeg is not to wait for seconds of it to look at
      // before it starts (the recorder would have to hold that long of scaled frames meanwhile).
      "-ac", sound.stereo ? "2" : "1", "-thread_queue_size", "1024", "-probesize", "32", "-analyzeduration", "0",
      "-i", "pipe:" + std::to_string(audio_fd),
      "-map", "0:v", "-map", "1:a", "-vf", filter, "-fps_mode", "vfr", "-enc_time_base:v", frame_period,
      // H.264 High in 4:2:0, which browsers and phones play.
      "-c:v", "libx264", "-profile:v", "high"};
  args.insert(args.end(), encoder.begin(), encoder.end());
  args.insert(args.end(), {
      // The audio encoder runs on ffmpeg's main thread: AAC's fast search leaves it time.
      "-c:a", mkv ? "flac" : "aac", "-b:a", "192k"});
  if (!mkv) args.insert(args.end(), {"-aac_coder", "fast"});
  args.insert(args.end(), {
      // Nothing that changes from run to run (versions, times) goes into the file.
      "-fflags", "+bitexact", "-flags:v", "+bitexact", "-flags:a", "+bitexact", "-map_metadata", "-1",
      "-progress", "pipe:" + std::to_string(progress_fd), "-stats_period", "0.2"});
  // The index before the media data, so that a player can start before it has the whole file.
  if (!mkv) args.insert(args.end(), {"-movflags", "+faststart"});
  args.push_back(output);
  return args;
}

FfmpegPipe::~FfmpegPipe() {
  stop_scaling();
  close_stream(video_);
  close_stream(audio_);
  if (progress_fd_ >= 0) ::close(progress_fd_);
  if (errors_fd_ >= 0) ::close(errors_fd_);
  if (pid_ > 0) {
    int status;
    waitpid(pid_, &status, 0);
  }
}

bool FfmpegPipe::start(const std::string& output, ImageSize size, VideoQuality quality, const kit::Settings& sound,
                       std::string& error) {
  output_ = output;
  const std::string program = find_on_path("ffmpeg");
  if (program.empty()) {
    error = "writing " + output +
            " needs the ffmpeg command, which is not installed (Debian package \"ffmpeg\"); "
            "install it, or write .y4m video and .wav sound instead";
    return false;
  }
  // ffmpeg would only find out once the show is under way, and then the whole show would run for nothing:
  // make the file now, as the recorder's other files are made before the show starts.
  const int probe = ::open(output.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (probe < 0) {
    error = output + ": " + std::strerror(errno);
    return false;
  }
  ::close(probe);
  // Frames, sound, ffmpeg's report back, and what it says on its standard error.
  int pipes[4][2];
  for (int i = 0; i < 4; ++i) {
    if (pipe(pipes[i]) != 0) {
      error = std::string("pipe: ") + std::strerror(errno);
      for (int j = 0; j < i; ++j) {
        ::close(pipes[j][0]);
        ::close(pipes[j][1]);
      }
      return false;
    }
  }
  // The ends that ffmpeg gets, and ours. Its ends move above the descriptors it is given them as, so that
  // putting one in place can never overwrite another; none of them survives into ffmpeg but as 3, 4 or 5.
  int child_ends[4] = {pipes[0][0], pipes[1][0], pipes[2][1], pipes[3][1]};
  const int our_ends[4] = {pipes[0][1], pipes[1][1], pipes[2][0], pipes[3][0]};
  for (int& fd : child_ends) {
    const int high = fcntl(fd, F_DUPFD_CLOEXEC, 16);
    if (high >= 0) {
      ::close(fd);
      fd = high;
    }
  }
  for (int fd : our_ends) fcntl(fd, F_SETFD, FD_CLOEXEC);
  // ffmpeg reads the frames on descriptor 3 and the sound on 4, reports on 5 and says its errors on 2 (to
  // the recorder, which passes them on); standard input stays out of it.
  constexpr int kVideoFd = 3, kAudioFd = 4, kProgressFd = 5;
  const int child_fds[4] = {kVideoFd, kAudioFd, kProgressFd, STDERR_FILENO};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int i = 0; i < 4; ++i) posix_spawn_file_actions_adddup2(&actions, child_ends[i], child_fds[i]);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  const std::vector<std::string> args =
      ffmpeg_arguments(output, quality, sound, kVideoFd, kAudioFd, kProgressFd);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const int r = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  for (int fd : child_ends) ::close(fd);
  if (r != 0) {
    pid_ = -1;
    for (int fd : our_ends) ::close(fd);
    error = program + ": " + std::strerror(r);
    return false;
  }
  // A reader that has gone away must give an error, not end the recorder.
  std::signal(SIGPIPE, SIG_IGN);
  video_.fd = our_ends[0];
  audio_.fd = our_ends[1];
  progress_fd_ = our_ends[2];
  errors_fd_ = our_ends[3];
  for (int fd : our_ends) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  fcntl(video_.fd, F_SETPIPE_SZ, kPipeBytes);  // a smaller pipe (a lower limit) only means more writes
  last_moved_ = std::chrono::steady_clock::now();
  size_ = size;
  luma_bytes_ = static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height);
  chroma_bytes_ = luma_bytes_ / 4;
  auto header = std::make_shared<Block>();
  header->bytes = matroska_video_header(size);
  queue(video_, header, 0, header->bytes.size());
  for (int i = 0; i < kScaleThreads; ++i) scalers_.emplace_back([this] { scale_frames(); });
  return true;
}

void FfmpegPipe::scale_frames() {
  Yuv420Scaler scaler;
  scaler.resize(size_);
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(jobs_mutex_);
      job_.wait(lock, [&] { return !jobs_.empty() || stopping_; });
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    done_.notify_all();  // room for another job
    std::uint8_t* planes = job.planes->bytes.data();
    scaler.scale(*job.frame, {planes, planes + luma_bytes_, planes + luma_bytes_ + chroma_bytes_});
    {
      std::lock_guard<std::mutex> lock(jobs_mutex_);
      job.planes->ready = true;
    }
    done_.notify_all();
  }
}

void FfmpegPipe::stop_scaling() {
  {
    std::lock_guard<std::mutex> lock(jobs_mutex_);
    stopping_ = true;
  }
  job_.notify_all();
  for (std::thread& t : scalers_) t.join();
  scalers_.clear();
}

void FfmpegPipe::wait_for(const Block& block) {
  std::unique_lock<std::mutex> lock(jobs_mutex_);
  done_.wait(lock, [&] { return block.ready.load(); });
}

void FfmpegPipe::video(const pc::DisplayedFrame& frame) {
  if (last_ && frame.repeats()) {
    ++repeats_;  // sent only if the show ends on it
  } else {
    repeats_ = 0;  // the last new frame lasts until this one's time
    // A block the pipe is done with (only the spares hold it), or a new one.
    std::shared_ptr<Block> planes;
    for (const std::shared_ptr<Block>& b : spare_)
      if (b.use_count() == 1) {
        planes = b;
        break;
      }
    if (!planes) {
      planes = spare_.emplace_back(std::make_shared<Block>());
      planes->bytes.resize(luma_bytes_ + 2 * chroma_bytes_);
    }
    planes->ready = false;
    {
      std::unique_lock<std::mutex> lock(jobs_mutex_);
      done_.wait(lock, [&] { return jobs_.size() < kJobsLimit; });
      jobs_.push_back({std::make_unique<pc::DisplayedFrame>(frame), planes});
    }
    job_.notify_one();
    last_ = std::move(planes);
    send_last(frames_);
  }
  ++frames_;
  pump(kPendingLimit);
}

void FfmpegPipe::queue(Stream& s, std::shared_ptr<Block> block, std::size_t begin, std::size_t end) {
  s.bytes += end - begin;
  s.chunks.push_back({std::move(block), begin, end});
}

void FfmpegPipe::send_last(std::uint64_t frame) {
  const std::uint64_t time_us = frame_time_us(frame);
  const std::size_t bytes = luma_bytes_ + 2 * chroma_bytes_;
  auto header = std::make_shared<Block>();
  header->bytes = matroska_frame_header(time_us, bytes);
  queue(video_, header, 0, header->bytes.size());
  queue(video_, last_, 0, bytes);
}

void FfmpegPipe::audio(const void* data, std::size_t bytes) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  auto block = std::make_shared<Block>();
  block->bytes.assign(p, p + bytes);
  queue(audio_, std::move(block), 0, bytes);
  pump(kPendingLimit);
}

void FfmpegPipe::close_stream(Stream& s) {
  if (s.fd >= 0) ::close(s.fd);
  s.fd = -1;
}

bool FfmpegPipe::read_progress() {
  if (progress_fd_ < 0) return false;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(progress_fd_, buf, sizeof buf);
    if (n > 0) {
      progress_line_.append(buf, static_cast<std::size_t>(n));
      moved();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) break;
    ::close(progress_fd_);  // ffmpeg has closed its end (or the pipe failed): no more reports
    progress_fd_ = -1;
    break;
  }
  // Lines of key=value; out_time_us is how far the written file reaches (the muxer's time, behind the
  // encoder's delay), "N/A" before the first packet.
  std::size_t start = 0;
  for (std::size_t end; (end = progress_line_.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = progress_line_.substr(start, end - start);
    constexpr const char* kKey = "out_time_us=";
    if (line.rfind(kKey, 0) == 0) {
      const std::string value = line.substr(std::strlen(kKey));
      if (!value.empty() && value.size() < 16 && value.find_first_not_of("0123456789") == std::string::npos)
        encoded_ = std::max<pc::Nanos>(encoded_, std::stoll(value) * pc::kMicro);
    }
  }
  progress_line_.erase(0, start);
  return progress_fd_ >= 0;
}

void FfmpegPipe::moved() { last_moved_ = std::chrono::steady_clock::now(); }

// ffmpeg's error lines: the last one is the reason if ffmpeg then stops (said in the recorder's line);
// after a recording that went well, all of them are passed on.
void FfmpegPipe::read_errors() {
  if (errors_fd_ < 0) return;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(errors_fd_, buf, sizeof buf);
    if (n > 0) {
      errors_text_.append(buf, static_cast<std::size_t>(n));
      std::size_t end;
      while ((end = errors_text_.find('\n')) != std::string::npos) {
        if (end > 0) {
          last_error_ = errors_text_.substr(0, end);
          if (said_.size() < kSaidLimit) said_ += errors_text_.substr(0, end + 1);
        }
        errors_text_.erase(0, end + 1);
        said_error_at_ = std::chrono::steady_clock::now();
      }
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) break;
    ::close(errors_fd_);
    errors_fd_ = -1;
    break;
  }
}

void FfmpegPipe::give_up(const std::string& reason) {
  if (!failure_.empty()) return;
  failure_ = reason;
  broken_ = true;
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    int status;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }
  close_stream(video_);
  close_stream(audio_);
}

// Whether ffmpeg is still at work: it has not ended (before the recorder said it was done), and it has
// taken data, reported or done any I/O lately.
void FfmpegPipe::watch() {
  if (!failure_.empty() || pid_ <= 0) return;
  read_errors();
  if (!finishing_) {
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      pid_ = -1;
      give_up("ffmpeg ended before the recording was done (" + how_it_ended(status) + ")" +
              (last_error_.empty() ? "" : ": " + last_error_) + "; " + output_ + " is not whole");
      return;
    }
  }
  const auto now = std::chrono::steady_clock::now();
  const bool look = now - last_looked_ >= std::chrono::milliseconds(kLookMs);
  if (look) {
    last_looked_ = now;
    if (no_room_for(output_)) {
      give_up("ffmpeg could not write " + output_ + ": " + std::strerror(ENOSPC));
      return;
    }
  }
  // ffmpeg with nothing to do is not stuck.
  if (!finishing_ && video_.left() + audio_.left() == 0) {
    last_moved_ = now;
    return;
  }
  if (look) {
    const std::uint64_t io = io_bytes(pid_);
    if (io != last_io_) {
      last_io_ = io;
      last_moved_ = now;
    }
  }
  if (!last_error_.empty() && now - std::max(last_moved_, said_error_at_) >= kStuckAfterError) {
    give_up("ffmpeg could not write " + output_ + ": " + last_error_);
  } else if (now - last_moved_ >= kStuck) {
    give_up("ffmpeg has done nothing for " + std::to_string(kStuck.count()) + " s (" +
            (last_error_.empty() ? "it said nothing" : "it said: " + last_error_) + "); " + output_ +
            " is not whole");
  }
}

bool FfmpegPipe::failed(std::string& error) {
  watch();
  if (failure_.empty()) return false;
  error = failure_;
  return true;
}

void FfmpegPipe::pump(std::size_t limit) {
  read_progress();
  for (;;) {
    if (broken_) {
      for (Stream* s : {&video_, &audio_}) {
        s->chunks.clear();
        s->offset = s->bytes = 0;
      }
      return;
    }
    const bool must_wait = video_.left() + audio_.left() > limit;
    pollfd fds[4];
    Stream* streams[2];
    int n = 0;
    // Frames go as soon as they are scaled; one still being scaled is waited for only when the recorder
    // must wait anyway.
    bool scaling = false;
    for (Stream* s : {&video_, &audio_}) {
      if (s->fd >= 0 && s->left() > 0) {
        if (!s->chunks.front().block->ready) {
          scaling = true;
          continue;
        }
        fds[n] = pollfd{s->fd, POLLOUT, 0};
        streams[n++] = s;
      }
    }
    if (scaling && must_wait && n == 0) {
      wait_for(*video_.chunks.front().block);
      continue;
    }
    if (n == 0) return;
    // While it waits, the recorder keeps reading ffmpeg's report and errors, which ffmpeg would otherwise
    // block on, and looks at whether ffmpeg is still at work.
    int polled = n;
    const int progress_at = progress_fd_ >= 0 ? polled : -1;
    if (progress_fd_ >= 0) fds[polled++] = pollfd{progress_fd_, POLLIN, 0};
    if (errors_fd_ >= 0) fds[polled++] = pollfd{errors_fd_, POLLIN, 0};
    // A frame being scaled takes about a millisecond: look again soon.
    const int ready = poll(fds, static_cast<nfds_t>(polled), must_wait ? (scaling ? 1 : kLookMs) : 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0 && must_wait) {
      watch();
      continue;
    }
    if (ready <= 0) return;
    if (progress_at >= 0 && fds[progress_at].revents) read_progress();
    read_errors();
    for (int i = 0; i < n; ++i) {
      if (!(fds[i].revents & (POLLOUT | POLLERR | POLLHUP))) continue;
      Stream& s = *streams[i];
      const Chunk& front = s.chunks.front();
      const ssize_t w = ::write(s.fd, front.block->bytes.data() + front.begin + s.offset, front.end - front.begin - s.offset);
      if (w > 0) {
        moved();
        s.offset += static_cast<std::size_t>(w);
        s.bytes -= static_cast<std::size_t>(w);
        if (s.offset == front.end - front.begin) {
          s.chunks.pop_front();
          s.offset = 0;
        }
      } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
        broken_ = true;  // ffmpeg has gone: watch() says how it ended
        watch();
      }
      if (finishing_ && s.left() == 0) close_stream(s);
    }
    if (must_wait) watch();
  }
}

bool FfmpegPipe::finish(std::string& error, const std::function<void()>& on_progress) {
  if (!failure_.empty()) {
    error = failure_;
    return false;
  }
  if (pid_ < 0) return false;
  // The repeats the show ended on are all kept: the video lasts as long as the show displayed frames, and
  // its last stretch has the regular timing that a player (and the index's reckoning of the length, which
  // goes by decoding order) needs.
  for (std::uint64_t k = repeats_; k > 0; --k) send_last(frames_ - k);
  repeats_ = 0;
  // Both streams drain together, and each pipe closes as soon as its stream is through, so that ffmpeg
  // sees the end of one while it may still be waiting on the other.
  finishing_ = true;
  for (Stream* s : {&video_, &audio_})
    if (s->left() == 0) close_stream(*s);
  pump(0);
  close_stream(video_);
  close_stream(audio_);
  // ffmpeg encodes what it still holds and writes the index; its report pipe closes when it exits.
  while (progress_fd_ >= 0 && failure_.empty()) {
    pollfd p{progress_fd_, POLLIN, 0};
    if (poll(&p, 1, kLookMs) < 0 && errno != EINTR) break;
    const pc::Nanos before = encoded_;
    read_progress();
    if (on_progress && encoded_ != before) on_progress();
    watch();
  }
  if (!failure_.empty()) {
    error = failure_;
    return false;
  }
  if (progress_fd_ >= 0) ::close(progress_fd_);
  progress_fd_ = -1;
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  read_errors();
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && !broken_) {
    std::fputs(said_.c_str(), stderr);
    return true;
  }
  error = "ffmpeg could not write " + output_ + " (" + how_it_ended(status) + ")" +
          (last_error_.empty() ? "" : ": " + last_error_);
  return false;
}

}  // namespace host
