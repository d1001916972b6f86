// The yardstick: copying one 64,000-byte frame with memcpy. Other benchmarks are read as multiples of it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

static void BM_Yardstick_FrameMemcpy(benchmark::State& state) {
  std::vector<std::uint8_t> src(64'000, 7), dst(64'000);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size());
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 64'000);
}
BENCHMARK(BM_Yardstick_FrameMemcpy);
