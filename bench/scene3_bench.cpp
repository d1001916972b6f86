// One whole animation frame of the tunnel scene, composed in back_buffer: the tunnel (64,000 map reads
// and texel fetches) and the spinning square (two textured triangles). Read it as a multiple of
// BM_Yardstick_FrameMemcpy; the goal is no more than about 40 frame copies. No machine is involved: the
// retrace wait and the copy to video memory are the emulated bus's business, not the frame's work. The
// tunnel and the square are also measured alone, frame after frame as the scene moves them, to tell
// their shares apart.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "gfx/display.h"
#include "gfx/tables.h"
#include "scenes/kernels.h"
#include "scenes/scene3.h"
#include "scenes/scenes.h"
#include "state/images.h"

namespace {

enum Part { kTunnel = 1, kSquare = 2, kBoth = kTunnel | kSquare };

void scene3_frames(benchmark::State& state, scenes::KernelSet set, int parts) {
  if (!scenes::use_kernel_set(set)) return state.SkipWithError("this processor cannot run these kernels");
  gfx::build_lookup_tables();
  scenes::reset_scene3_state();
  // Made-up images: a tunnel of rings and spokes held twice, and square textures with transparent holes.
  std::vector<std::uint8_t> tunnel(131'072), squares[3];
  for (std::uint32_t o = 0; o < tunnel.size(); ++o)
    tunnel[o] = static_cast<std::uint8_t>(((o >> 8) ^ o) & 0x5F);
  for (int n = 0; n < 3; ++n) {
    squares[n].resize(65'536);
    for (std::uint32_t o = 0; o < 65'536; ++o)
      squares[n][o] = ((o >> 4) ^ (o >> 12)) & 1 ? static_cast<std::uint8_t>(100 + n) : 0;
  }
  show::tunnel_texture = tunnel.data();
  show::square_texture_1 = squares[0].data();
  show::square_texture_2 = squares[1].data();
  show::square_texture_3 = squares[2].data();

  auto& s = scenes::scene3_state;
  for (auto _ : state) {
    s.tunnel_scroll = static_cast<std::uint16_t>(s.tunnel_scroll - 508);
    s.square_angle = static_cast<std::uint8_t>(s.square_angle + 2);
    if (parts & kTunnel) scenes::draw_tunnel();
    if (parts & kSquare) scenes::draw_square();
    if (++s.texture_frame == 12) s.texture_frame = 0;
    benchmark::DoNotOptimize(gfx::back_buffer);
    benchmark::ClobberMemory();
  }
  show::tunnel_texture = show::square_texture_1 = show::square_texture_2 = show::square_texture_3 = nullptr;
}

void BM_Scene3_AnimationFrame(benchmark::State& state, scenes::KernelSet set) { scene3_frames(state, set, kBoth); }
void BM_Scene3_TunnelAlone(benchmark::State& state, scenes::KernelSet set) { scene3_frames(state, set, kTunnel); }
void BM_Scene3_SquareAlone(benchmark::State& state, scenes::KernelSet set) { scene3_frames(state, set, kSquare); }

}  // namespace

// The show runs the AVX2 kernels where the processor has them, the portable ones elsewhere.
BENCHMARK_CAPTURE(BM_Scene3_AnimationFrame, avx2, scenes::KernelSet::avx2);
BENCHMARK_CAPTURE(BM_Scene3_AnimationFrame, portable, scenes::KernelSet::portable);
BENCHMARK_CAPTURE(BM_Scene3_TunnelAlone, avx2, scenes::KernelSet::avx2);
BENCHMARK_CAPTURE(BM_Scene3_TunnelAlone, portable, scenes::KernelSet::portable);
BENCHMARK_CAPTURE(BM_Scene3_SquareAlone, avx2, scenes::KernelSet::avx2);
BENCHMARK_CAPTURE(BM_Scene3_SquareAlone, portable, scenes::KernelSet::portable);
