// The recorder log's file, written by threads of their own so that hashing video memory costs the show's
// thread nothing but a copy. The show's thread gathers the lines as they come into a batch of its own,
// without a lock: a frame's line comes as the text before and after its video-memory hash, with a copy of
// that memory when it differs from the frame before. When a batch holds kBatch such copies it is handed
// over, in one lock and at most one wake-up. A writer takes the FNV-1a hashes of a batch's frames four at a
// time (four chains side by side keep the multiplier busy); a few writers hash batches side by side, each
// waiting for its turn to write its lines, so that every line goes out in the order it was handed over.
// Where there are no threads (the browser edition), the show's thread does the same work itself as each
// batch fills.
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
#include <string_view>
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
  void line(std::string_view text);
  // A frame's line: head, the 16 hex digits of the hash of vram, tail. vram is copied; null: the video
  // memory is that of the last frame handed over, whose hash is written again.
  void frame_line(std::string_view head, const std::uint8_t* vram, std::string_view tail);
  // Writes what is still held and closes the file; false (with error) if anything could not be written.
  bool close(std::string& error);
  // The first write that failed, as "FILE: reason", or empty: the recorder looks after each frame.
  std::string error() const;

  // Frames a batch holds for hashing (the last one of a run may hold fewer).
  static constexpr int kBatch = 16;

 private:
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
  static constexpr bool kThreaded = false;
#else
  static constexpr bool kThreaded = true;
#endif
  static constexpr int kWriters = 4;  // a frame's hash takes longer than the show takes to draw one
  // Frames held for hashing: every writer's batch, one waiting, and the one the show's thread fills. It
  // waits for room when all are taken.
  static constexpr int kSlots = (kWriters + 2) * kBatch;
  struct alignas(64) Frame : std::array<std::uint8_t, pc::kFrameBytes> {};  // for stores that go around the cache
  // One line of a batch: its text is the batch's from the end of the line before up to head_end, then (a
  // frame) the hash, then up to tail_end.
  struct Piece {
    std::uint32_t head_end = 0, tail_end = 0;
    enum Kind : std::uint8_t { text, hashed, repeated } kind = text;
  };
  struct Batch {
    std::string text;
    std::vector<Piece> pieces;
    std::array<int, kBatch> slots{};  // the copies of its frames' video memory, reserved at its first frame
    int reserved = 0;                 // slots[0..reserved): 0 or kBatch
    int n = 0;                        // of them, filled: the frames to hash
    std::uint64_t turn = 0;           // its place in the file
  };
  static Frame* new_slots();
  // The show's thread: hands the batch it fills over to the writers, and begins the next.
  void hand_over();
  // Reserves kBatch slots for the batch being filled, waiting for them if need be.
  void reserve_slots();
  void run();
  // Hashes the batch's frames and writes its lines in their turn; the slots are given back once hashed.
  void write(Batch& batch);

  std::FILE* f_ = nullptr;
  std::string path_;
  // kSlots frames, left as the system gives them (not cleared: each is written whole before it is read),
  // in huge pages where the system has them: a few faults where there would be hundreds.
  struct FreeSlots {
    void operator()(Frame* p) const;
  };
  std::unique_ptr<Frame[], FreeSlots> slots_;
  std::atomic<int> write_errno_{0};  // the writer's: why a write failed first
  std::array<char, 16> last_hash_{};  // the writers': of the last hashed frame written (in turn)
  std::string out_;                   // the writer in turn's: the lines of its batch, written in one go

  Batch filling_;  // the show's thread's own

  std::mutex mutex_;
  std::condition_variable work_, freed_, turn_;
  std::uint64_t batches_taken_ = 0, batches_written_ = 0;  // the turns: batches in the order handed over
  std::deque<Batch> queue_;
  std::vector<Batch> spare_;  // written batches, for the show's thread to fill again without allocating
  std::vector<int> free_;
  bool closing_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace host
