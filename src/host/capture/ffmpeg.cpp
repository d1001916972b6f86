#include "host/capture/ffmpeg.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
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
  // fast: a quick search (about four times quicker than x264's "fast"), with the colour planes given the
  // finer steps that the slower presets give them by themselves, at a CRF low enough that every scene is
  // at least as close to the show's own pictures as "fast" at CRF 18 was when it encoded every repeat (a
  // still picture encoded once must be as good as one refined over its repeats): a larger file. small: a
  // slower search that puts much the same picture in fewer bytes.
  const bool small = quality == VideoQuality::small;
  const std::vector<std::string> encoder =
      small ? std::vector<std::string>{"-preset", "slow", "-tune", "animation", "-crf", "18"}
            : std::vector<std::string>{"-preset", "superfast", "-crf", "13", "-x264-params", "chroma-qp-offset=-2"};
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
  // Frames, sound, and ffmpeg's report back.
  int pipes[3][2];
  for (int i = 0; i < 3; ++i) {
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
  int child_ends[3] = {pipes[0][0], pipes[1][0], pipes[2][1]};
  const int our_ends[3] = {pipes[0][1], pipes[1][1], pipes[2][0]};
  for (int& fd : child_ends) {
    const int high = fcntl(fd, F_DUPFD_CLOEXEC, 16);
    if (high >= 0) {
      ::close(fd);
      fd = high;
    }
  }
  for (int fd : our_ends) fcntl(fd, F_SETFD, FD_CLOEXEC);
  // ffmpeg reads the frames on descriptor 3 and the sound on 4, and reports on 5; standard input stays out
  // of it.
  constexpr int kVideoFd = 3, kAudioFd = 4, kProgressFd = 5;
  const int child_fds[3] = {kVideoFd, kAudioFd, kProgressFd};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int i = 0; i < 3; ++i) posix_spawn_file_actions_adddup2(&actions, child_ends[i], child_fds[i]);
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
  for (int fd : our_ends) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  return true;
}

void FfmpegPipe::video(const pc::DisplayedFrame& frame) {
  if (have_last_ && same_picture(frame, last_frame_)) {
    ++repeats_;  // sent once the next frame shows whether the show ended on it
  } else {
    send_repeats(false);
    frame_to_yuv444(frame, kBandBytes, last_);
    last_frame_ = frame;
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
    pollfd fds[3];
    Stream* streams[2];
    int n = 0;
    for (Stream* s : {&video_, &audio_}) {
      if (s->fd >= 0 && s->left() > 0) {
        fds[n] = pollfd{s->fd, POLLOUT, 0};
        streams[n++] = s;
      }
    }
    if (n == 0) return;
    // While it waits, the recorder keeps reading ffmpeg's report, which ffmpeg would otherwise block on.
    int polled = n;
    if (progress_fd_ >= 0) fds[polled++] = pollfd{progress_fd_, POLLIN, 0};
    const int ready = poll(fds, static_cast<nfds_t>(polled), must_wait ? -1 : 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return;
    if (polled > n && fds[n].revents) read_progress();
    for (int i = 0; i < n; ++i) {
      if (!(fds[i].revents & (POLLOUT | POLLERR | POLLHUP))) continue;
      Stream& s = *streams[i];
      const std::vector<std::uint8_t>& front = s.chunks.front();
      const ssize_t w = ::write(s.fd, front.data() + s.offset, front.size() - s.offset);
      if (w > 0) {
        s.offset += static_cast<std::size_t>(w);
        s.bytes -= static_cast<std::size_t>(w);
        if (s.offset == front.size()) {
          s.chunks.pop_front();
          s.offset = 0;
        }
      } else if (w < 0 && errno != EAGAIN && errno != EINTR) {
        broken_ = true;  // ffmpeg has gone; finish reports how it ended
      }
      if (finishing_ && s.left() == 0) close_stream(s);
    }
  }
}

bool FfmpegPipe::finish(std::string& error, const std::function<void()>& on_progress) {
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
  while (progress_fd_ >= 0) {
    pollfd p{progress_fd_, POLLIN, 0};
    if (poll(&p, 1, -1) < 0 && errno != EINTR) break;
    const pc::Nanos before = encoded_;
    read_progress();
    if (on_progress && encoded_ != before) on_progress();
  }
  if (progress_fd_ >= 0) ::close(progress_fd_);
  progress_fd_ = -1;
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && !broken_) return true;
  error = "ffmpeg could not write " + output_ +
          (WIFEXITED(status) ? " (exit status " + std::to_string(WEXITSTATUS(status)) + ")"
                             : std::string(" (killed by a signal)"));
  return false;
}

}  // namespace host
