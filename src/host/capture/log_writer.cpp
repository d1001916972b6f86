#include "host/capture/log_writer.h"

#include <cerrno>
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
  _mm_sfence();
}
#endif

void copy_frame(std::uint8_t* to, const std::uint8_t* from) {
#if TONVEX_HAVE_AVX2_KERNELS
  if (scenes::kernel_set() == scenes::KernelSet::avx2) return copy_around_cache(to, from);
#endif
  std::memcpy(to, from, pc::kFrameBytes);
}

}  // namespace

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
  slots_ = std::make_unique<Frame[]>(kSlots);
  for (int i = kSlots - 1; i >= 0; --i) free_.push_back(i);
  if (kThreaded)
    for (int i = 0; i < kWriters; ++i) threads_.emplace_back([this] { run(); });
  return true;
}

void LogWriter::push(Item item) {
  bool ready;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (item.kind == Item::hashed) ++hashes_waiting_;
    queue_.push_back(std::move(item));
    ready = hashes_waiting_ >= kBatch;
  }
  if (!ready) return;
  if (kThreaded) work_.notify_one();
  else write_next();
}

void LogWriter::line(std::string text) {
  if (f_) push({std::move(text), {}, Item::text, -1});
}

void LogWriter::frame_line(std::string head, const std::uint8_t* vram, std::string tail) {
  if (!f_) return;
  if (!vram) return push({std::move(head), std::move(tail), Item::repeated, -1});
  int slot;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    freed_.wait(lock, [&] { return !free_.empty(); });
    slot = free_.back();
    free_.pop_back();
  }
  copy_frame(slots_[static_cast<std::size_t>(slot)].data(), vram);
  push({std::move(head), std::move(tail), Item::hashed, slot});
}

void LogWriter::run() {
  for (;;) {
    Batch batch;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      work_.wait(lock, [&] { return hashes_waiting_ >= kBatch || closing_; });
      if (queue_.empty()) return;
      batch = take();
    }
    write(batch);
  }
}

void LogWriter::write_next() {
  Batch batch;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    batch = take();
  }
  write(batch);
}

LogWriter::Batch LogWriter::take() {
  // Everything up to the kBatch-th frame to hash (at the end, whatever is left).
  Batch batch;
  while (!queue_.empty() && batch.n < kBatch) {
    batch.items.push_back(std::move(queue_.front()));
    queue_.pop_front();
    if (batch.items.back().kind == Item::hashed) batch.slots[batch.n++] = batch.items.back().slot;
  }
  hashes_waiting_ -= batch.n;
  batch.turn = batches_taken_++;
  return batch;
}

void LogWriter::write(const Batch& batch) {
  const int n = batch.n;
  std::uint64_t hashes[kBatch];
  if (n == kBatch) {
    const std::uint8_t* const blocks[kBatch] = {slots_[static_cast<std::size_t>(batch.slots[0])].data(),
                                                slots_[static_cast<std::size_t>(batch.slots[1])].data(),
                                                slots_[static_cast<std::size_t>(batch.slots[2])].data(),
                                                slots_[static_cast<std::size_t>(batch.slots[3])].data()};
    fnv1a64_four(blocks, pc::kFrameBytes, hashes);
  } else {
    for (int j = 0; j < n; ++j)
      hashes[j] = fnv1a64(slots_[static_cast<std::size_t>(batch.slots[j])].data(), pc::kFrameBytes);
  }
  {
    std::unique_lock<std::mutex> lock(mutex_);
    for (int j = 0; j < n; ++j) free_.push_back(batch.slots[j]);
    freed_.notify_one();
    // The writers of the batches before this one have written theirs; the ones after wait for it.
    turn_.wait(lock, [&] { return batches_written_ == batch.turn; });
  }
  int next = 0;
  for (const Item& item : batch.items) {
    std::fputs(item.head.c_str(), f_);
    if (item.kind == Item::text) continue;
    if (item.kind == Item::hashed) last_hash_ = hash_hex(hashes[next++]);
    std::fputs(last_hash_.c_str(), f_);
    std::fputs(item.tail.c_str(), f_);
  }
  if (std::ferror(f_) && !write_errno_) write_errno_ = errno;  // errno is the writing thread's own
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++batches_written_;
  }
  turn_.notify_all();
}

bool LogWriter::close(std::string& error) {
  if (!f_) return true;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  if (kThreaded) {
    work_.notify_all();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
  } else {
    while (!queue_.empty()) write_next();
  }
  bool ok = !std::ferror(f_);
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
