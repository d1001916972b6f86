// The frame work of the middle scenes, each read as a multiple of BM_Yardstick_FrameMemcpy:
// - one sway frame, 200 rows written through the emulated bus straight into video memory;
// - one fire frame at a banner slot: the fire's seed, rise and draw, then the banner and square image over
//   it (the slot has flashed already, as on every pass but the first);
// - one flip-book step, a whole picture through the bus.
// The emulated machine has no host here, so the bus's bookkeeping is measured but no frame is latched.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/fixtures.h"
#include "gfx/display.h"
#include "gfx/tables.h"
#include "kit/kit.h"
#include "pc/pc.h"
#include "scenes/kernels.h"
#include "scenes/scene4.h"
#include "scenes/scene5.h"
#include "scenes/scene6.h"
#include "scenes/scenes.h"
#include "show/sequence.h"
#include "state/images.h"
#include "state/show.h"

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

// The overlay polls the music itself, so the kit plays a module whose only mark is slot 0's position.
static void BM_Middle_FireAndOverlayAtSlot(benchmark::State& state, scenes::KernelSet set) {
  if (!scenes::use_kernel_set(set)) return state.SkipWithError("this processor cannot run these kernels");
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tonvex-middle-bench";
  std::filesystem::create_directories(dir);
  xm::write_file(fixtures::marks_module({36}), (dir / "tonvex.xm").string());
  pc::Machine machine;
  pc::Runtime runtime;
  runtime.set_folder(dir.string());
  pc::Session session(machine, runtime);
  kit::reset();
  show::reset_sequencer_state();
  kit::set_defaults();
  kit::init();
  kit::load_module("tonvex.xm", 1, &show::music_module);
  show::music_handle = kit::play_module(show::music_module, 0);

  std::vector<std::vector<std::uint8_t>> squares, banners;
  for (int i = 0; i < 6; ++i) {
    squares.push_back(bands(10'000, i));
    for (std::size_t p = 0; p < 10'000; p += 3) squares.back()[p] = 0;
    banners.push_back(bands(16'000, 6 + i));
    show::sprite_images[i] = squares.back().data();
    show::banner_images[i] = banners.back().data();
  }
  // Warm the fire up to its steady state, and let slot 0 have its flash outside the measurement.
  for (int i = 0; i < 300; ++i) scenes::fire_step();
  scenes::scene6_state.slot_flashed[0] = 1;
  for (auto _ : state) {
    scenes::fire_step();
    scenes::overlay_step();
    benchmark::DoNotOptimize(gfx::back_buffer);
    benchmark::ClobberMemory();
  }
  if (show::MusicState.position != 36) state.SkipWithError("the music is not at slot 0's position");
  for (int i = 0; i < 6; ++i) show::sprite_images[i] = show::banner_images[i] = nullptr;
  kit::reset();
  std::filesystem::remove_all(dir);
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
