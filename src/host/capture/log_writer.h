// The recorder log's file, written by a thread of its own so that hashing video memory costs the show's
// thread nothing but a copy. The show's thread hands over each line as it comes; a frame's line comes as
// the text before and after its video-memory hash, with a copy of that memory when it differs from the
// frame before. A writer takes the FNV-1a hashes of four such frames together (four chains side by side
// keep the multiplier busy); a few writers hash batches side by side, each waiting for its turn to write
// its lines, so that every line goes out in the order it was handed over. Where there are no threads (the
// browser edition), the show's thread does the same work itself as each batch fills.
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
  static constexpr int kWriters = 3;  // a frame's hash takes longer than the show takes to draw one
  static constexpr int kSlots = 32;   // frames held for hashing: the show's thread waits when all are
  struct alignas(64) Frame : std::array<std::uint8_t, pc::kFrameBytes> {};  // for stores that go around the cache
  struct Item {
    std::string head;
    std::string tail;
    enum Kind { text, hashed, repeated } kind = text;
    int slot = -1;  // hashed: the copy of its video memory
  };
  struct Batch {
    std::vector<Item> items;
    int slots[kBatch] = {};
    int n = 0;               // frames to hash: slots[0..n)
    std::uint64_t turn = 0;  // its place in the file
  };
  void push(Item item);
  void run();
  // Under the lock: the lines up to the next batch of frames (at the end, whatever is left).
  Batch take();
  // Hashes the batch's frames and writes its lines in their turn.
  void write(const Batch& batch);
  // take() and write() on the calling thread.
  void write_next();

  std::FILE* f_ = nullptr;
  std::string path_;
  std::unique_ptr<Frame[]> slots_;
  std::atomic<int> write_errno_{0};  // the writer's: why a write failed first
  std::string last_hash_;  // the writers': of the last hashed frame written (in turn)

  std::mutex mutex_;
  std::condition_variable work_, freed_, turn_;
  std::uint64_t batches_taken_ = 0, batches_written_ = 0;  // the turns: batches in the order they were taken
  std::deque<Item> queue_;
  std::vector<int> free_;
  int hashes_waiting_ = 0;  // hashed items in queue_
  bool closing_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace host
