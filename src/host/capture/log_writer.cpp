/*
 * Writes the log file, with the hashing of video memory moved to threads of its own. The
 * recorder's thread fills a batch with text and copies of new frames; a full batch is queued, and
 * the writer that takes it hashes its frames, then waits for its turn so that the file keeps the
 * order of the calls. Frame slots and emptied batches are used again, and the recorder waits when
 * too few slots are free. mutex_ guards the queue, the free lists and the turn count. Without
 * threads, hand_over does the same work on the caller.
 */
#include "host/capture/log_writer.h"

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#define TONVEX_HUGE_PAGES 1
#endif

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/capture/log.h"
#include "scenes/kernels.h"

namespace host {
namespace {

// The copy a writer will hash on another processor: stores that go around this one's cache, so that
// neither cache has to hand the lines over to the other (the copy was the show's thread's largest cost).
#if TONVEX_HAVE_AVX2_KERNELS
TONVEX_AVX2 void copy_around_cache(std::uint8_t* to, const std::uint8_t* from) {
  static_assert(pc::kFrameBytes % 128 == 0);
  for (std::size_t i = 0; i < pc::kFrameBytes; i += 128)
    for (std::size_t k = 0; k < 128; k += 32)
      _mm256_stream_si256(reinterpret_cast<__m256i*>(to + i + k),
                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i + k)));
  // Streamed stores aren't ordered with later ones; the fence makes the copy visible before the
  // batch is handed to a writer.
  _mm_sfence();
}
#endif

void copy_frame(std::uint8_t* to, const std::uint8_t* from) {
#if TONVEX_HAVE_AVX2_KERNELS
  if (scenes::kernel_set() == scenes::KernelSet::avx2) return copy_around_cache(to, from);
#endif
  std::memcpy(to, from, pc::kFrameBytes);
}

// 16 lower-case hex digits, as hash_hex writes them.
void put_hex(std::uint64_t h, char* out) {
  static constexpr char kDigits[] = "0123456789abcdef";
  for (int i = 15; i >= 0; --i, h >>= 4) out[i] = kDigits[h & 15];
}

}  // namespace

LogWriter::Frame* LogWriter::new_slots() {
  constexpr std::size_t bytes = kSlots * sizeof(Frame);
#ifdef TONVEX_HUGE_PAGES
  // aligned_alloc wants a size that is a multiple of the alignment, so the bytes are rounded up to
  // whole 2 MiB pages: 3 MiB would become 4.
  constexpr std::size_t huge = std::size_t{2} << 20;
  void* p = std::aligned_alloc(huge, (bytes + huge - 1) / huge * huge);
  if (p) madvise(p, bytes, MADV_HUGEPAGE);  // a hint: without huge pages they are ordinary ones
#else
  void* p = std::aligned_alloc(alignof(Frame), bytes);
#endif
  return static_cast<Frame*>(p);
}

void LogWriter::FreeSlots::operator()(Frame* p) const { std::free(p); }

LogWriter::~LogWriter() {
  std::string error;
  close(error);
}

bool LogWriter::open(const std::string& path, std::string& error) {
  path_ = path;
  f_ = std::fopen(path.c_str(), "wb");
  if (!f_) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  slots_ = std::unique_ptr<Frame[], FreeSlots>(new_slots());
  if (!slots_) {
    error = path + ": " + std::strerror(ENOMEM);
    std::fclose(f_);
    f_ = nullptr;
    return false;
  }
  for (int i = kSlots - 1; i >= 0; --i) free_.push_back(i);
  if (kThreaded)
    for (int i = 0; i < kWriters; ++i) threads_.emplace_back([this] { run(); });
  return true;
}

void LogWriter::line(std::string_view text) {
  if (!f_) return;
  filling_.text.append(text);
  const auto end = static_cast<std::uint32_t>(filling_.text.size());
  // Both ends are the same, as no hash goes into this piece. It doesn't count towards a full
  // batch: the text waits for enough new frames, or for close.
  filling_.pieces.push_back({end, end, Piece::text});
}

void LogWriter::frame_line(std::string_view head, const std::uint8_t* vram, std::string_view tail) {
  if (!f_) return;
  Piece piece;
  filling_.text.append(head);
  piece.head_end = static_cast<std::uint32_t>(filling_.text.size());
  if (vram) {
    if (filling_.reserved == 0) reserve_slots();
    copy_frame(slots_[static_cast<std::size_t>(filling_.slots[static_cast<std::size_t>(filling_.n++)])].data(), vram);
    piece.kind = Piece::hashed;
  } else {
    piece.kind = Piece::repeated;
  }
  filling_.text.append(tail);
  piece.tail_end = static_cast<std::uint32_t>(filling_.text.size());
  filling_.pieces.push_back(piece);
  // Only new frames count, so n never passes the kBatch slots reserved.
  if (filling_.n == kBatch) hand_over();
}

void LogWriter::reserve_slots() {
  std::unique_lock<std::mutex> lock(mutex_);
  freed_.wait(lock, [&] { return free_.size() >= static_cast<std::size_t>(kBatch); });
  for (int& slot : filling_.slots) {
    slot = free_.back();
    free_.pop_back();
  }
  filling_.reserved = kBatch;
}

void LogWriter::hand_over() {
  if (!kThreaded) {
    filling_.turn = batches_taken_++;
    write(filling_);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Numbered under the same lock as the push, so turns follow the queue's order and no writer
    // waits for a batch still queued behind its own.
    filling_.turn = batches_taken_++;
    queue_.push_back(std::move(filling_));
    if (spare_.empty()) {
      filling_ = Batch{};
    } else {
      filling_ = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  work_.notify_one();
}

void LogWriter::run() {
  for (;;) {
    Batch batch;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      work_.wait(lock, [&] { return !queue_.empty() || closing_; });
      // Closing ends a writer only once the queue is empty, so batches handed over before are
      // still written.
      if (queue_.empty()) return;
      batch = std::move(queue_.front());
      queue_.pop_front();
    }
    write(batch);
    std::lock_guard<std::mutex> lock(mutex_);
    spare_.push_back(std::move(batch));
  }
}

void LogWriter::write(Batch& batch) {
  const int n = batch.n;
  std::uint64_t hashes[kBatch];
  const auto block = [&](int j) { return slots_[static_cast<std::size_t>(batch.slots[static_cast<std::size_t>(j)])].data(); };
  int j = 0;
  for (; j + 4 <= n; j += 4) {
    const std::uint8_t* const blocks[4] = {block(j), block(j + 1), block(j + 2), block(j + 3)};
    fnv1a64_four(blocks, pc::kFrameBytes, hashes + j);
  }
  for (; j < n; ++j) hashes[j] = fnv1a64(block(j), pc::kFrameBytes);
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // All reserved slots go back, used or not, and before the wait for the turn, so the recorder
    // can go on while this batch waits.
    for (int k = 0; k < batch.reserved; ++k) free_.push_back(batch.slots[static_cast<std::size_t>(k)]);
    freed_.notify_one();
    // The writers of the batches before this one have written theirs; the ones after wait for it.
    turn_.wait(lock, [&] { return batches_written_ == batch.turn; });
  }
  // From here to the count below one writer works at a time, so out_, last_hash_ and f_ need no
  // lock.
  out_.clear();
  std::size_t from = 0;
  int next = 0;
  for (const Piece& piece : batch.pieces) {
    out_.append(batch.text, from, piece.head_end - from);
    if (piece.kind != Piece::text) {
      // For new, repeat, new the lines get hashes[0], hashes[0] again and hashes[1]. last_hash_
      // outlives the batch, so a repeat that starts one takes the hash from the batch before.
      if (piece.kind == Piece::hashed) put_hex(hashes[next++], last_hash_.data());
      out_.append(last_hash_.data(), last_hash_.size());
      out_.append(batch.text, piece.head_end, piece.tail_end - piece.head_end);
    }
    from = piece.tail_end;
  }
  if ((std::fwrite(out_.data(), 1, out_.size(), f_) != out_.size() || std::ferror(f_)) && !write_errno_)
    write_errno_ = errno;  // errno is the writing thread's own
  batch.text.clear();
  batch.pieces.clear();
  batch.n = 0;
  batch.reserved = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++batches_written_;
  }
  // All are woken, since each waits for a different turn and a single wake could reach the wrong
  // one.
  turn_.notify_all();
}

bool LogWriter::close(std::string& error) {
  if (!f_) return true;
  if (!filling_.pieces.empty()) hand_over();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  if (kThreaded) {
    work_.notify_all();
    // The writers use f_ until they return, so they are joined before it is checked and closed.
    for (std::thread& t : threads_) t.join();
    threads_.clear();
  }
  bool ok = !std::ferror(f_);
  // Closing writes out what stdio still buffers, so a full disk may show only here.
  if (std::fclose(f_) != 0) ok = false;
  f_ = nullptr;
  if (!ok) error = path_ + ": " + std::strerror(write_errno_ ? write_errno_.load() : errno);
  return ok;
}

std::string LogWriter::error() const {
  const int e = write_errno_.load();
  return e ? path_ + ": " + std::strerror(e) : std::string();
}

}  // namespace host
