// .mp4 and .mkv through the ffmpeg command: frames (320 x 200 RGB) and sound (the kit's PCM) go down two
// pipes, and ffmpeg scales the picture to 4:3 with sharp pixels, encodes both and muxes them. The two
// pipes are fed from buffers with poll(), so ffmpeg reading one stream while it waits for the other can
// never stall the recorder for good.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "host/capture/options.h"
#include "kit/menu.h"

namespace host {

// The full path of a program found on PATH, or empty.
std::string find_on_path(const std::string& program);

// The ffmpeg arguments (after the program name) for a recording at size with sound in settings.
std::vector<std::string> ffmpeg_arguments(const std::string& output, ImageSize size, const kit::Settings& sound,
                                          int video_fd, int audio_fd);

class FfmpegPipe {
 public:
  FfmpegPipe() = default;
  ~FfmpegPipe();
  FfmpegPipe(const FfmpegPipe&) = delete;
  FfmpegPipe& operator=(const FfmpegPipe&) = delete;

  // Starts ffmpeg. Fails with a message when the command is not installed or cannot start.
  bool start(const std::string& output, ImageSize size, const kit::Settings& sound, std::string& error);
  void video(const std::vector<std::uint8_t>& rgb);
  void audio(const void* data, std::size_t bytes);
  // Sends what is left, closes the pipes and waits for ffmpeg; false with a message if it failed.
  bool finish(std::string& error);

 private:
  // Chunks in order, the first of them sent up to offset.
  struct Stream {
    int fd = -1;
    std::deque<std::vector<std::uint8_t>> chunks;
    std::size_t offset = 0;
    std::size_t bytes = 0;  // not yet sent
    std::size_t left() const { return bytes; }
  };
  // Writes what the pipes take; blocks while more than limit bytes wait in all.
  void pump(std::size_t limit);
  void close_stream(Stream& s);

  Stream video_, audio_;
  pid_t pid_ = -1;
  bool broken_ = false;
  bool finishing_ = false;  // close each pipe once its stream is through
  std::string output_;
};

}  // namespace host
