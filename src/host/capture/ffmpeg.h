// .mp4 and .mkv through the ffmpeg command: frames (scaled by the recorder to the video's size with sharp
// pixels, in 4:2:0 YUV) and sound (the kit's PCM) go down two pipes, ffmpeg encodes both and muxes them,
// and a third pipe brings back how far it has encoded. The frames are scaled on threads of their own, so
// the show's thread only copies each new frame and hands the planes on. The pipes to ffmpeg are fed from
// buffers with poll(), so ffmpeg reading one stream while it waits for the other can never stall the
// recorder for good.
//
// Half the show's frames repeat the one before (a scene drawing at 35 frames a second holds each picture
// for two retraces). Only the frames that differ are scaled, sent and encoded, each with its time
// (matroska.h) and lasting until the next, so the video has variable frame timing and the same pictures at
// the same times. The repeats the show ends on are sent too (the same planes again, without a copy).
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/capture/options.h"
#include "kit/menu.h"
#include "pc/clock.h"
#include "pc/machine.h"

namespace host {

// The full path of a program found on PATH, or empty.
std::string find_on_path(const std::string& program);

// The ffmpeg arguments (after the program name) for a recording with sound in settings; ffmpeg reads the
// frames (a Matroska stream, matroska.h, that gives their size) on video_fd, the sound on audio_fd and
// writes its progress to progress_fd.
std::vector<std::string> ffmpeg_arguments(const std::string& output, VideoQuality quality,
                                          const kit::Settings& sound, int video_fd, int audio_fd, int progress_fd);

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
  // Bytes for a pipe: sound, a band, or a frame's planes, which a scaling thread may still be making.
  struct Block {
    std::vector<std::uint8_t> bytes;
    std::atomic<bool> ready{true};
  };
  // Part of a block, from begin up to end.
  struct Chunk {
    std::shared_ptr<Block> block;
    std::size_t begin = 0, end = 0;
  };
  // Chunks in order, the first of them sent up to offset.
  struct Stream {
    int fd = -1;
    std::deque<Chunk> chunks;
    std::size_t offset = 0;
    std::size_t bytes = 0;  // not yet sent
    std::size_t left() const { return bytes; }
  };
  // A new frame for a scaling thread, and the block its planes go into.
  struct Job {
    std::unique_ptr<pc::DisplayedFrame> frame;
    std::shared_ptr<Block> planes;
  };
  void scale_frames();  // a scaling thread
  void stop_scaling();
  // Writes what the pipes take; blocks while more than limit bytes wait in all.
  void pump(std::size_t limit);
  // Waits until a scaling thread has made the block.
  void wait_for(const Block& block);
  void close_stream(Stream& s);
  static void queue(Stream& s, std::shared_ptr<Block> block, std::size_t begin, std::size_t end);
  // Queues the last new frame's planes as displayed frame number frame (counted from 0), with its time.
  void send_last(std::uint64_t frame);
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
  // The video's size and its planes' bytes (Y, and each of U and V).
  ImageSize size_;
  std::size_t luma_bytes_ = 0, chroma_bytes_ = 0;
  // The last new frame's planes, the frames displayed so far, and the repeats of the last new frame since.
  std::shared_ptr<Block> last_;
  std::uint64_t frames_ = 0, repeats_ = 0;
  // Blocks for planes, used again once the pipe is done with them (fresh memory for every frame would
  // cost more to map than to scale).
  std::vector<std::shared_ptr<Block>> spare_;
  // The scaling threads: new frames waiting, and whether to stop.
  std::mutex jobs_mutex_;
  std::condition_variable job_, done_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> scalers_;
};

}  // namespace host
