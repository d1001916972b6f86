// The window's picture made on the CPU for one changed frame, at the window's start size and full screen
// on a 1920 x 1080 display (the 4:3 letterbox inside it), read as a multiple of BM_Yardstick_FrameMemcpy.
//
// In the window the target is shared memory that the display server copies out on another core after
// every frame, and by the next changed frame, a frame or more later, its lines are in nobody's cache. So
// each iteration here hands the target to a second thread, which copies it out as the server does and
// then puts its lines out of the caches; only the scale is timed. This is what the window sees: the
// scaler's stores that go around the cache are the faster here, as they are over the whole show in the
// window (bench/window-show), and the slower in BM_SharpScaler_Alone, which leaves the target in the
// scaler's own cache: a picture nobody looks at.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "host/sharp_scaler.h"

namespace {

struct Fixture {
  explicit Fixture(const benchmark::State& state)
      : size{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))},
        pitch(static_cast<std::size_t>(size.width) * 4),
        target(pitch * static_cast<std::size_t>(size.height)),
        distinct_rows(state.range(2) == 1) {
    frame.mode = pc::kMode13h;
    std::mt19937 rng(1);
    for (auto& p : frame.vram) p = static_cast<std::uint8_t>(rng());
    for (auto& c : frame.dac) c = static_cast<std::uint8_t>(rng() % 64);
    scaler.resize(size);
  }
  void scale() {
    // Third argument 1: each distinct row once, as the window on X has it (X11Rows), the rest left to the
    // server. Every row is made each time, as for a frame that changed all over.
    scaler.scale(frame, host::PixelLayout{}, target.data(), pitch, {.kept = false, .distinct_rows = distinct_rows});
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  host::ImageSize size;
  std::size_t pitch;
  std::vector<std::uint8_t> target;
  pc::DisplayedFrame frame;
  host::SharpScaler scaler;
  bool distinct_rows;
};

void BM_SharpScaler(benchmark::State& state) {
  Fixture f(state);
  // The reader's turn: the scaler sets it to 1 when a frame is in the target, the reader back to 0 when
  // it has copied it out; 2 ends the reader.
  std::atomic<int> turn{0};
  std::thread reader([&] {
    std::vector<std::uint8_t> copy(f.target.size());
    for (;;) {
      int t;
      while ((t = turn.load(std::memory_order_acquire)) == 0) std::this_thread::yield();
      if (t == 2) return;
      std::memcpy(copy.data(), f.target.data(), copy.size());
      benchmark::DoNotOptimize(copy.data());
#if defined(__SSE2__)
      for (std::size_t i = 0; i < f.target.size(); i += 64) _mm_clflush(f.target.data() + i);
      _mm_mfence();
#endif
      turn.store(0, std::memory_order_release);
    }
  });
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    f.scale();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    turn.store(1, std::memory_order_release);
    while (turn.load(std::memory_order_acquire) != 0) std::this_thread::yield();
  }
  turn.store(2, std::memory_order_release);
  reader.join();
}
BENCHMARK(BM_SharpScaler)
    ->Args({960, 720, 0})
    ->Args({1440, 1080, 0})
    ->Args({960, 720, 1})
    ->Args({1440, 1080, 1})
    ->UseManualTime();

void BM_SharpScaler_Alone(benchmark::State& state) {
  Fixture f(state);
  for (auto _ : state) f.scale();
}
BENCHMARK(BM_SharpScaler_Alone)->Args({960, 720, 0})->Args({1440, 1080, 0});

}  // namespace
