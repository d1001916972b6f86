// One loaded module and its player: libxmp renders a tick at a time, and the first tick of every row that
// carries a synchronisation mark becomes an event (the time it is heard, the value) in a lock-free queue
// that the show's thread reads. The renderer may be the show's thread ("No Sound") or a device's callback.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "kit/sync_scan.h"
#include "pc/clock.h"

namespace kit {

struct SyncEvent {
  pc::Nanos heard = 0;  // emulated time at which the row's first tick reaches the listener
  std::int32_t value = -1;
};

// Single producer (the renderer), single consumer (the show). No locks, no allocation.
class EventQueue {
 public:
  bool push(const SyncEvent& e) {
    const std::size_t head = head_.load(std::memory_order_relaxed);
    if (head - tail_.load(std::memory_order_acquire) == kSize) return false;
    ring_[head % kSize] = e;
    head_.store(head + 1, std::memory_order_release);
    return true;
  }
  // The oldest event, if any.
  bool front(SyncEvent& e) const {
    const std::size_t tail = tail_.load(std::memory_order_relaxed);
    if (tail == head_.load(std::memory_order_acquire)) return false;
    e = ring_[tail % kSize];
    return true;
  }
  void pop() { tail_.store(tail_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

 private:
  static constexpr std::size_t kSize = 4096;
  std::array<SyncEvent, kSize> ring_{};
  std::atomic<std::size_t> head_{0};
  std::atomic<std::size_t> tail_{0};
};

struct Module;

class Player {
 public:
  explicit Player(Module& module);
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // Starts libxmp's player at the module's first order. Returns 0 or a libxmp error. Where the sound will
  // never be heard (heard false; mute it too), libxmp mixes the least it can: one unsigned byte a sample
  // frame, whatever the format asked for. A tick is as many sample frames at the rate in every format, so
  // the ticks are as long, and their marks heard at the same times, as in the format asked for.
  int start(int rate, bool sixteen_bit, bool stereo, bool heard = true);
  void end();

  struct Tick {
    const void* data;
    std::size_t bytes;
    std::size_t frames;  // sample frames (one per channel group)
  };
  // Renders the next tick, which will be heard from time heard on; records its mark, if any.
  Tick play_tick(pc::Nanos heard);
  // Where nobody hears the sound: every voice is left out of the mix (the ticks come as silence, as
  // long and with the same marks and positions), which spares nearly all of the mixing. After start.
  void mute();
  // Heard again from the next tick on (each voice's level is set afresh every tick).
  void unmute();

  int rate() const { return rate_; }
  std::size_t bytes_per_frame() const { return bytes_per_frame_; }
  bool sixteen_bit() const { return sixteen_bit_; }  // else 8-bit unsigned (as mixed, see start)
  EventQueue& events() { return events_; }

  // Where the player is, as of the last tick rendered (for the information record). Atomic: the renderer
  // may be another thread.
  std::atomic<std::uint32_t> position{0};
  std::atomic<std::uint32_t> row{0};

 private:
  Module& module_;
  int rate_ = 44100;
  std::size_t bytes_per_frame_ = 4;
  bool sixteen_bit_ = true;
  bool started_ = false;
  EventQueue events_;
};

}  // namespace kit
