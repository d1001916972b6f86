// Video as YUV4MPEG2: every displayed frame at the display's own rate (25.175 MHz / (800 x 449) =
// 125875/1796 frames a second), 320 x 200 with pixels 5:6 wide so that players show it at 4:3, colour in
// 4:4:4 so that no pixel's colour bleeds into its neighbour. The frames are turned into colour planes and
// written by a thread of its own: the show's thread only tells a repeat from a new frame and copies it.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pc/machine.h"

namespace host {

class Y4mWriter {
 public:
  Y4mWriter() = default;
  ~Y4mWriter();
  Y4mWriter(const Y4mWriter&) = delete;
  Y4mWriter& operator=(const Y4mWriter&) = delete;

  bool open(const std::string& path, std::string& error);
  void write(const pc::DisplayedFrame& frame);
  // False if anything could not be written.
  bool close(std::string& error);
  // The first write that failed, as "FILE: reason", or empty: the recorder looks after each frame.
  std::string error() const;

  static const char* header();

 private:
  static constexpr int kSlots = 4;  // new frames waiting: the show's thread waits when all are
  void run();

  std::FILE* f_ = nullptr;
  std::string path_;
  // About half of the show's frames repeat the one before (the machine marks them): those are written
  // again as they stand.
  std::unique_ptr<pc::DisplayedFrame[]> slots_;
  int last_slot_ = -1;
  std::vector<std::uint8_t> planes_;  // the writer's: the last new frame's planes
  std::atomic<int> write_errno_{0};   // the writer's: why a write failed first

  std::mutex mutex_;
  std::condition_variable work_, freed_;
  std::deque<int> queue_;  // in order: a slot to convert and write, or -1 to write the last planes again
  std::vector<int> free_;
  bool closing_ = false;
  std::thread thread_;
};

// BT.601 studio range, as players expect from YUV4MPEG2 without a colour range tag.
struct Yuv {
  std::uint8_t y, u, v;
};
Yuv rgb_to_yuv(int r, int g, int b);

// The frame's 256 colours in YUV, each as Y | U << 8 | V << 16 (all black in text mode).
std::array<std::uint32_t, 256> yuv_colours(const pc::DisplayedFrame& frame);

// The frame as three 320 x 200 planes, Y, U and V, in BT.601 studio range (black in text mode), each
// followed by extra bytes (zero) for the caller to fill.
void frame_to_yuv444(const pc::DisplayedFrame& frame, std::size_t extra, std::vector<std::uint8_t>& planes);

}  // namespace host
