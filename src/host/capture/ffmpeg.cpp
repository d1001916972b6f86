#include "host/capture/ffmpeg.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "host/image.h"
#include "pc/machine.h"

extern char** environ;

namespace host {
namespace {

// Sound and pictures waiting for ffmpeg: up to about five seconds of frames before the recorder waits.
constexpr std::size_t kPendingLimit = 64u << 20;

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

std::vector<std::string> ffmpeg_arguments(const std::string& output, ImageSize size, const kit::Settings& sound,
                                          int video_fd, int audio_fd) {
  const int kx = sharp_factor(size.width, pc::kScreenWidth), ky = sharp_factor(size.height, pc::kScreenHeight);
  const bool mkv = output.size() >= 4 && output.substr(output.size() - 4) == ".mkv";
  // The same two steps as the window: whole-multiple nearest-neighbour, then a smooth scale to the size.
  const std::string filter = "scale=" + std::to_string(320 * kx) + ":" + std::to_string(200 * ky) +
                             ":flags=neighbor,scale=" + std::to_string(size.width) + ":" +
                             std::to_string(size.height) + ":flags=bilinear,setsar=1,format=yuv420p";
  return {"-hide_banner", "-nostdin", "-loglevel", "error", "-y",
          "-f", "rawvideo", "-pixel_format", "rgb24", "-video_size", "320x200",
          "-framerate", "125875/1796", "-thread_queue_size", "1024", "-i", "pipe:" + std::to_string(video_fd),
          "-f", sound.sixteen_bit ? "s16le" : "u8", "-ar", std::to_string(sound.rate),
          "-ac", sound.stereo ? "2" : "1", "-thread_queue_size", "1024", "-i", "pipe:" + std::to_string(audio_fd),
          "-map", "0:v", "-map", "1:a", "-vf", filter,
          "-c:v", "libx264", "-preset", "fast", "-crf", "18",
          "-c:a", mkv ? "flac" : "aac", "-b:a", "192k",
          // Nothing that changes from run to run (versions, times) goes into the file.
          "-fflags", "+bitexact", "-flags:v", "+bitexact", "-flags:a", "+bitexact", "-map_metadata", "-1",
          output};
}

FfmpegPipe::~FfmpegPipe() {
  close_stream(video_);
  close_stream(audio_);
  if (pid_ > 0) {
    int status;
    waitpid(pid_, &status, 0);
  }
}

bool FfmpegPipe::start(const std::string& output, ImageSize size, const kit::Settings& sound,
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
  int vp[2], ap[2];
  if (pipe(vp) != 0) {
    error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  if (pipe(ap) != 0) {
    error = std::string("pipe: ") + std::strerror(errno);
    ::close(vp[0]);
    ::close(vp[1]);
    return false;
  }
  // ffmpeg reads the frames on descriptor 3 and the sound on 4; standard input stays out of it.
  constexpr int kVideoFd = 3, kAudioFd = 4;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, vp[0], kVideoFd);
  posix_spawn_file_actions_adddup2(&actions, ap[0], kAudioFd);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  for (int fd : {vp[0], vp[1], ap[0], ap[1]})
    if (fd != kVideoFd && fd != kAudioFd) posix_spawn_file_actions_addclose(&actions, fd);
  const std::vector<std::string> args = ffmpeg_arguments(output, size, sound, kVideoFd, kAudioFd);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const int r = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(vp[0]);
  ::close(ap[0]);
  if (r != 0) {
    pid_ = -1;
    ::close(vp[1]);
    ::close(ap[1]);
    error = program + ": " + std::strerror(r);
    return false;
  }
  // A reader that has gone away must give an error, not end the recorder.
  std::signal(SIGPIPE, SIG_IGN);
  video_.fd = vp[1];
  audio_.fd = ap[1];
  for (int fd : {video_.fd, audio_.fd}) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  return true;
}

void FfmpegPipe::video(const std::vector<std::uint8_t>& rgb) {
  video_.chunks.push_back(rgb);
  video_.bytes += rgb.size();
  pump(kPendingLimit);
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

void FfmpegPipe::pump(std::size_t limit) {
  for (;;) {
    if (broken_) {
      for (Stream* s : {&video_, &audio_}) {
        s->chunks.clear();
        s->offset = s->bytes = 0;
      }
      return;
    }
    const bool must_wait = video_.left() + audio_.left() > limit;
    pollfd fds[2];
    Stream* streams[2];
    int n = 0;
    for (Stream* s : {&video_, &audio_}) {
      if (s->fd >= 0 && s->left() > 0) {
        fds[n] = pollfd{s->fd, POLLOUT, 0};
        streams[n++] = s;
      }
    }
    if (n == 0) return;
    const int ready = poll(fds, static_cast<nfds_t>(n), must_wait ? -1 : 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return;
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

bool FfmpegPipe::finish(std::string& error) {
  if (pid_ < 0) return false;
  // Both streams drain together, and each pipe closes as soon as its stream is through, so that ffmpeg
  // sees the end of one while it may still be waiting on the other.
  finishing_ = true;
  for (Stream* s : {&video_, &audio_})
    if (s->left() == 0) close_stream(*s);
  pump(0);
  close_stream(video_);
  close_stream(audio_);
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
