// .mp4 and .mkv through the ffmpeg command: frames (320 x 200, in YUV) and sound (the kit's PCM) go down two
// pipes, ffmpeg scales the picture to 4:3 with sharp pixels, encodes both and muxes them, and a third pipe
// brings back how far it has encoded. The pipes to ffmpeg are fed from buffers with poll(), so ffmpeg
// reading one stream while it waits for the other can never stall the recorder for good.
//
// Half the show's frames repeat the one before (a scene drawing at 35 frames a second holds each picture
// for two retraces). Only the frames that differ are scaled and encoded, each lasting until the next, so
// the video has variable frame timing and the same pictures at the same times.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "host/capture/options.h"
#include "kit/menu.h"
#include "pc/clock.h"
#include "pc/machine.h"

namespace host {

// The full path of a program found on PATH, or empty.
std::string find_on_path(const std::string& program);

// The ffmpeg arguments (after the program name) for a recording at size with sound in settings; ffmpeg
// reads the frames on video_fd, the sound on audio_fd and writes its progress to progress_fd.
std::vector<std::string> ffmpeg_arguments(const std::string& output, ImageSize size, VideoQuality quality,
                                          const kit::Settings& sound, int video_fd, int audio_fd, int progress_fd);

// A frame as it goes down the pipe: planes of Y, U and V (4:4:4), each the picture and then a band of
// kFrameMarkRows rows that is the same as the last kept frame's for a repeat (dropped by ffmpeg) and
// different for a frame to keep.
constexpr int kFrameMarkRows = 8;

class FfmpegPipe {
 public:
  FfmpegPipe() = default;
  ~FfmpegPipe();
  FfmpegPipe(const FfmpegPipe&) = delete;
  FfmpegPipe& operator=(const FfmpegPipe&) = delete;

  // Starts ffmpeg. Fails with a message when the command is not installed or cannot start.
  bool start(const std::string& output, ImageSize size, VideoQuality quality, const kit::Settings& sound,
             std::string& error);
  // Every displayed frame, in order.
  void video(const pc::DisplayedFrame& frame);
  void audio(const void* data, std::size_t bytes);
  // How much of the recording ffmpeg has encoded and written, in emulated time, as it last reported.
  pc::Nanos encoded() const { return encoded_; }
  // Sends what is left, closes the pipes and waits for ffmpeg, calling on_progress whenever ffmpeg reports
  // while it finishes; false with a message if it failed.
  bool finish(std::string& error, const std::function<void()>& on_progress = {});
  // ffmpeg has failed: it ended before the recording was done (killed, or an error of its own), or said
  // an error and stopped, or has done nothing for 10 s. It is then ended, and error says what happened.
  bool failed(std::string& error);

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
  // Queues the last new frame, marked to be kept or dropped as a repeat; then the repeats since.
  void send_last(bool keep);
  void send_repeats(bool keep);
  // Reads what ffmpeg has reported; false once its report pipe has closed.
  bool read_progress();
  void read_errors();
  void moved();  // ffmpeg took data or reported
  void watch();
  void give_up(const std::string& reason);

  Stream video_, audio_;
  int progress_fd_ = -1;
  int errors_fd_ = -1;
  std::string errors_text_, last_error_, said_;
  std::chrono::steady_clock::time_point last_moved_, last_looked_, said_error_at_;
  std::uint64_t last_io_ = 0;
  std::string failure_;
  std::string progress_line_;
  pc::Nanos encoded_ = 0;
  pid_t pid_ = -1;
  bool broken_ = false;
  bool finishing_ = false;  // close each pipe once its stream is through
  std::string output_;
  // The last new frame (its planes, each with room for the band), and how many repeats of it have come
  // since and wait to be sent.
  std::vector<std::uint8_t> last_;
  bool have_last_ = false;
  std::size_t repeats_ = 0;
  bool mark_ = false;  // the band of the last kept frame: all 0 or all 255
};

}  // namespace host
