// The recorder log's file, written by a thread of its own so that hashing video memory costs the show's
// thread nothing but a copy. The show's thread hands over each line as it comes; a frame's line comes as
// the text before and after its video-memory hash, with a copy of that memory when it differs from the
// frame before. The writer takes the FNV-1a hashes of four such frames together (four chains side by side
// keep the multiplier busy) and writes every line in the order it was handed over. Where there are no
// threads (the browser edition), the show's thread does the same work itself as each batch fills.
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

class LogWriter {
 public:
  LogWriter() = default;
  ~LogWriter();  // closes
  LogWriter(const LogWriter&) = delete;
  LogWriter& operator=(const LogWriter&) = delete;

  bool open(const std::string& path, std::string& error);
  void line(std::string text);
  // A frame's line: head, the 16 hex digits of the hash of vram, tail. vram is copied; null: the video
  // memory is that of the last frame handed over, whose hash is written again.
  void frame_line(std::string head, const std::uint8_t* vram, std::string tail);
  // Writes what is still held and closes the file; false (with error) if anything could not be written.
  bool close(std::string& error);
  // The first write that failed, as "FILE: reason", or empty: the recorder looks after each frame.
  std::string error() const;

 private:
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  static constexpr bool kThreaded = false;
#else
  static constexpr bool kThreaded = true;
#endif
  static constexpr int kBatch = 4;
  static constexpr int kSlots = 16;  // frames held for hashing: the show's thread waits when all are
  using Frame = std::array<std::uint8_t, pc::kFrameBytes>;
  struct Item {
    std::string head;
    std::string tail;
    enum Kind { text, hashed, repeated } kind = text;
    int slot = -1;  // hashed: the copy of its video memory
  };
  void push(Item item);
  void run();
  // Hashes and writes the lines up to the next batch of frames (at the end, whatever is left).
  void write_next();

  std::FILE* f_ = nullptr;
  std::string path_;
  std::unique_ptr<Frame[]> slots_;
  std::atomic<int> write_errno_{0};  // the writer's: why a write failed first
  std::string last_hash_;  // the writer's: of the last hashed frame written
  std::vector<Item> batch_;  // the writer's: the lines being written

  std::mutex mutex_;
  std::condition_variable work_, freed_;
  std::deque<Item> queue_;
  std::vector<int> free_;
  int hashes_waiting_ = 0;  // hashed items in queue_
  bool closing_ = false;
  std::thread thread_;
};

}  // namespace host
