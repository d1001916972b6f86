// The frame work of the middle scenes, each read as a multiple of BM_Yardstick_FrameMemcpy:
// - one sway frame, 200 rows written through the emulated bus straight into video memory;
// - one fire frame at a banner slot: the fire's seed, rise and draw, then the banner and square image over
//   it (the slot has flashed already, as on every pass but the first); the music is not part of it;
// - one flip-book step, a whole picture through the bus.
// The emulated machine has no host here, so the bus's bookkeeping is measured but no frame is latched.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "gfx/display.h"
#include "gfx/tables.h"
#include "pc/pc.h"
#include "scenes/kernels.h"
#include "scenes/scene4.h"
#include "scenes/scene5.h"
#include "scenes/scene6.h"
#include "scenes/scenes.h"
#include "state/images.h"

namespace {

std::vector<std::uint8_t> bands(std::size_t bytes, int seed) {
  std::vector<std::uint8_t> p(bytes);
  for (std::size_t i = 0; i < bytes; ++i) p[i] = static_cast<std::uint8_t>((i % 320 + i / 320 + 37u * seed) % 255 + 1);
  return p;
}

}  // namespace

static void BM_Middle_DrawWaveFrame(benchmark::State& state) {
  gfx::build_lookup_tables();
  pc::Machine machine;
  pc::Runtime runtime;
  pc::Session session(machine, runtime);
  scenes::reset_scene4_state();
  const auto image = bands(64'000, 4);
  for (auto _ : state) {
    scenes::sway_step(image.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Middle_DrawWaveFrame);

// The fire and the overlay of slot 0's music position, without the music: the show polls the music once a
// frame (overlay_step), which would put the player's mixing into the measurement; here the position is given.
static void BM_Middle_FireAndOverlayAtSlot(benchmark::State& state, scenes::KernelSet set) {
  if (!scenes::use_kernel_set(set)) return state.SkipWithError("this processor cannot run these kernels");
  pc::Machine machine;
  pc::Runtime runtime;
  pc::Session session(machine, runtime);
  scenes::reset_scene6_state();

  std::vector<std::vector<std::uint8_t>> squares, banners;
  for (int i = 0; i < 6; ++i) {
    squares.push_back(bands(10'000, i));
    for (std::size_t p = 0; p < 10'000; p += 3) squares.back()[p] = 0;
    banners.push_back(bands(16'000, 6 + i));
    show::sprite_images[i] = squares.back().data();
    show::banner_images[i] = banners.back().data();
  }
  constexpr std::int32_t kSlot0Position = 36;
  // Warm the fire up to its steady state, and let slot 0 have its flash outside the measurement.
  for (int i = 0; i < 300; ++i) scenes::fire_step();
  scenes::scene6_state.slot_flashed[0] = 1;
  const std::uint64_t operations = machine.operations();
  for (auto _ : state) {
    scenes::fire_step();
    scenes::lay_overlay(kSlot0Position);
    benchmark::DoNotOptimize(gfx::back_buffer);
    benchmark::ClobberMemory();
  }
  // A flash would have gone through the machine: the slot's banner must have been laid without one.
  if (machine.operations() != operations) state.SkipWithError("slot 0 flashed inside the measurement");
  for (int i = 0; i < 6; ++i) show::sprite_images[i] = show::banner_images[i] = nullptr;
}
BENCHMARK_CAPTURE(BM_Middle_FireAndOverlayAtSlot, avx2, scenes::KernelSet::avx2);
BENCHMARK_CAPTURE(BM_Middle_FireAndOverlayAtSlot, portable, scenes::KernelSet::portable);

static void BM_Middle_FlipbookStep(benchmark::State& state) {
  pc::Machine machine;
  pc::Runtime runtime;
  pc::Session session(machine, runtime);
  scenes::reset_scene5_state();
  std::vector<std::vector<std::uint8_t>> images;
  for (int i = 0; i < 16; ++i) {
    images.push_back(bands(64'000, i));
    show::scene5_images[i] = images.back().data();
  }
  for (auto _ : state) {
    scenes::flipbook_step();
    benchmark::ClobberMemory();
  }
  for (auto*& p : show::scene5_images) p = nullptr;
}
BENCHMARK(BM_Middle_FlipbookStep);
