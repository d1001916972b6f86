// The window's picture made on the CPU for one changed frame, at the window's start size and full screen
// on a 1920 x 1080 display (the 4:3 letterbox inside it), read as a multiple of BM_Yardstick_FrameMemcpy.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "host/image.h"

namespace {

void BM_SharpScaler(benchmark::State& state) {
  const host::ImageSize size{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
  pc::DisplayedFrame frame;
  frame.mode = pc::kMode13h;
  std::mt19937 rng(1);
  for (auto& p : frame.vram) p = static_cast<std::uint8_t>(rng());
  for (auto& c : frame.dac) c = static_cast<std::uint8_t>(rng() % 64);
  const std::size_t pitch = static_cast<std::size_t>(size.width) * 4;
  std::vector<std::uint8_t> target(pitch * static_cast<std::size_t>(size.height));
  host::SharpScaler scaler;
  scaler.resize(size);
  for (auto _ : state) {
    scaler.scale(frame, host::PixelLayout{}, target.data(), pitch);
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SharpScaler)->Args({960, 720})->Args({1440, 1080});

}  // namespace
