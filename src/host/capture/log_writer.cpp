#include "host/capture/log_writer.h"

#include <cerrno>
#include <cstring>

#include "host/capture/log.h"

namespace host {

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
  if (kThreaded) thread_ = std::thread([this] { run(); });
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
  std::memcpy(slots_[static_cast<std::size_t>(slot)].data(), vram, pc::kFrameBytes);
  push({std::move(head), std::move(tail), Item::hashed, slot});
}

void LogWriter::run() {
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      work_.wait(lock, [&] { return hashes_waiting_ >= kBatch || closing_; });
      if (queue_.empty()) return;
    }
    write_next();
  }
}

void LogWriter::write_next() {
  int slots[kBatch];
  int n = 0;
  batch_.clear();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Everything up to the kBatch-th frame to hash (at the end, whatever is left).
    while (!queue_.empty() && n < kBatch) {
      batch_.push_back(std::move(queue_.front()));
      queue_.pop_front();
      if (batch_.back().kind == Item::hashed) slots[n++] = batch_.back().slot;
    }
    hashes_waiting_ -= n;
  }
  std::uint64_t hashes[kBatch];
  if (n == kBatch) {
    const std::uint8_t* const blocks[kBatch] = {slots_[static_cast<std::size_t>(slots[0])].data(),
                                                slots_[static_cast<std::size_t>(slots[1])].data(),
                                                slots_[static_cast<std::size_t>(slots[2])].data(),
                                                slots_[static_cast<std::size_t>(slots[3])].data()};
    fnv1a64_four(blocks, pc::kFrameBytes, hashes);
  } else {
    for (int j = 0; j < n; ++j) hashes[j] = fnv1a64(slots_[static_cast<std::size_t>(slots[j])].data(), pc::kFrameBytes);
  }
  int next = 0;
  for (const Item& item : batch_) {
    std::fputs(item.head.c_str(), f_);
    if (item.kind == Item::text) continue;
    if (item.kind == Item::hashed) last_hash_ = hash_hex(hashes[next++]);
    std::fputs(last_hash_.c_str(), f_);
    std::fputs(item.tail.c_str(), f_);
  }
  if (std::ferror(f_) && !write_errno_) write_errno_ = errno;  // errno is the writing thread's own
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (int j = 0; j < n; ++j) free_.push_back(slots[j]);
  }
  freed_.notify_one();
}

bool LogWriter::close(std::string& error) {
  if (!f_) return true;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closing_ = true;
  }
  if (kThreaded) {
    work_.notify_one();
    thread_.join();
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
