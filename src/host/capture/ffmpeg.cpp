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

#include "host/capture/y4m.h"
#include "host/image.h"
#include "pc/machine.h"

extern char** environ;

namespace host {
namespace {

// Sound and pictures waiting for ffmpeg: up to about five seconds of frames before the recorder waits.
constexpr std::size_t kPendingLimit = 64u << 20;
constexpr std::size_t kBandBytes = static_cast<std::size_t>(pc::kScreenWidth) * kFrameMarkRows;
// ffmpeg's scaler runs in one thread unless told otherwise, and at 1280 x 960 it would hold up the encoder.
constexpr int kScaleThreads = 4;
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

std::vector<std::string> ffmpeg_arguments(const std::string& output, ImageSize size, VideoQuality quality,
                                          const kit::Settings& sound, int video_fd, int audio_fd, int progress_fd) {
  const int kx = sharp_factor(size.width, pc::kScreenWidth), ky = sharp_factor(size.height, pc::kScreenHeight);
  const bool mkv = output.size() >= 4 && output.substr(output.size() - 4) == ".mkv";
  const std::string w = std::to_string(pc::kScreenWidth), h = std::to_string(pc::kScreenHeight);
  // The colours come as YUV at 320 x 200, where converting them costs least (BT.601). Repeats are dropped
  // by their band alone (mpdecimate with every threshold at zero keeps a frame in which any block differs,
  // and the band of a frame to keep always differs), then the band is cut off. The same two steps as the
  // window follow, on several threads and in full colour: whole-multiple nearest-neighbour, then a smooth
  // scale to the size. Only then are the colour planes halved (4:2:0), each sample the mean of the four it
  // stands for, which keeps coloured edges truer than halving them while scaling.
  const std::string threads = ":threads=" + std::to_string(kScaleThreads);
  const std::string filter = "mpdecimate=hi=0:lo=0:frac=0:max=0,crop=" + w + ":" + h + ":0:0,scale=" +
                             std::to_string(pc::kScreenWidth * kx) + ":" + std::to_string(pc::kScreenHeight * ky) +
                             ":flags=neighbor" + threads + ",format=yuv444p,scale=" + std::to_string(size.width) +
                             ":" + std::to_string(size.height) + ":flags=bilinear" + threads +
                             ",format=yuv444p,scale=flags=area" + threads + ",format=yuv420p,setsar=1";
  // The colour planes get the finer steps that the slower presets (with their psychovisual tuning) give
  // them by themselves. share: a quick search that looks back over several pictures (ref=8: the show
  // shows the same pictures again, as its flip book and its fades do) and plans ahead (the macroblock
  // tree), tuned for fidelity rather than the eye's tricks, at a CRF that keeps the whole show near
  // 100 MB (bench/recording-size). fast: the quickest search, at a CRF low enough that every scene is at
  // least as close to the show's own pictures as "fast" at CRF 18 was when it encoded every repeat:
  // about twice as large. small: a slower search that puts as sharp a picture in fewer bytes, in about twice
  // share's time.
  std::vector<std::string> encoder;
  switch (quality) {
    case VideoQuality::share:
      encoder = {"-preset", "veryfast", "-tune", "psnr", "-crf", "15", "-x264-params",
                 "chroma-qp-offset=-2:ref=8:bframes=5"};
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
      "-f", "rawvideo", "-pixel_format", "yuv444p",
      "-video_size", w + "x" + std::to_string(pc::kScreenHeight + kFrameMarkRows),
      "-framerate", "125875/1796", "-thread_queue_size", "1024", "-i", "pipe:" + std::to_string(video_fd),
      "-f", sound.sixteen_bit ? "s16le" : "u8", "-ar", std::to_string(sound.rate),
      "-ac", sound.stereo ? "2" : "1", "-thread_queue_size", "1024", "-i", "pipe:" + std::to_string(audio_fd),
      "-map", "0:v", "-map", "1:a", "-vf", filter, "-fps_mode", "vfr",
      // H.264 High in 4:2:0, which browsers and phones play.
      "-c:v", "libx264", "-profile:v", "high"};
  args.insert(args.end(), encoder.begin(), encoder.end());
  args.insert(args.end(), {
      // The audio encoder runs on ffmpeg's main thread with the scaler: AAC's fast search leaves it time.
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
      ffmpeg_arguments(output, size, quality, sound, kVideoFd, kAudioFd, kProgressFd);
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
  last_moved_ = std::chrono::steady_clock::now();
  return true;
}

void FfmpegPipe::video(const pc::DisplayedFrame& frame) {
  if (have_last_ && frame.repeats()) {
    ++repeats_;  // sent once the next frame shows whether the show ended on it
  } else {
    send_repeats(false);
    frame_to_yuv444(frame, kBandBytes, last_);
    have_last_ = true;
    send_last(true);
  }
  pump(kPendingLimit);
}

void FfmpegPipe::send_last(bool keep) {
  if (keep) mark_ = !mark_;
  std::vector<std::uint8_t> chunk = last_;
  const std::size_t plane = chunk.size() / 3;
  for (std::size_t p = 0; p < 3; ++p)
    std::fill_n(chunk.begin() + static_cast<std::ptrdiff_t>(p * plane + pc::kFrameBytes), kBandBytes, mark_ ? 0xFF : 0x00);
  video_.bytes += chunk.size();
  video_.chunks.push_back(std::move(chunk));
}

void FfmpegPipe::send_repeats(bool keep) {
  for (; repeats_ > 0; --repeats_) send_last(keep);
}

void FfmpegPipe::audio(const void* data, std::size_t bytes) {
  const auto* p = static_cast<const std::uint8_t*>(data);
  audio_.chunks.emplace_back(p, p + bytes);
  audio_.bytes += bytes;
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
    for (Stream* s : {&video_, &audio_}) {
      if (s->fd >= 0 && s->left() > 0) {
        fds[n] = pollfd{s->fd, POLLOUT, 0};
        streams[n++] = s;
      }
    }
    if (n == 0) return;
    // While it waits, the recorder keeps reading ffmpeg's report and errors, which ffmpeg would otherwise
    // block on, and looks at whether ffmpeg is still at work.
    int polled = n;
    const int progress_at = progress_fd_ >= 0 ? polled : -1;
    if (progress_fd_ >= 0) fds[polled++] = pollfd{progress_fd_, POLLIN, 0};
    if (errors_fd_ >= 0) fds[polled++] = pollfd{errors_fd_, POLLIN, 0};
    const int ready = poll(fds, static_cast<nfds_t>(polled), must_wait ? kLookMs : 0);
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
      const std::vector<std::uint8_t>& front = s.chunks.front();
      const ssize_t w = ::write(s.fd, front.data() + s.offset, front.size() - s.offset);
      if (w > 0) {
        moved();
        s.offset += static_cast<std::size_t>(w);
        s.bytes -= static_cast<std::size_t>(w);
        if (s.offset == front.size()) {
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
  send_repeats(true);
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
