// The emulated clock as the show observes it: the retrace bit, frame pacing, latched frames.
#include <gtest/gtest.h>

#include <algorithm>

#include <vector>

#include "gfx/display.h"
#include "pc/pc.h"
#include "support/machine_rig.h"

namespace {

using Rig = testing_support::MachineRig;

bool retrace_at(pc::Machine& m, pc::Nanos t) {
  m.advance_to(t - pc::cost::port_access);  // the read itself costs one port access
  return (m.inb(pc::port::input_status_1) & 0x08) != 0;
}

TEST(Clock, RetraceIsTheFirst63MicrosecondsOfEach70HzFrame) {
  // 25.175 MHz / (800 x 449) = 70.086 Hz; the retrace lasts 2 lines of 800 dots.
  EXPECT_NEAR(1e9 / static_cast<double>(pc::vga_timing::frame_start(70'086)) * 70'086, 70.086, 0.001);
  EXPECT_EQ(pc::vga_timing::frame_start(1), 14'268'123);
  EXPECT_EQ(pc::vga_timing::retrace_end(0), 63'555);
  struct Case {
    pc::Nanos t;
    bool retrace;
  };
  const Case cases[] = {
      {14'268'123 + 10, true},          {14'268'123 + 63'000, true}, {14'268'123 + 64'000, false},
      {14'268'123 + 7'000'000, false},  {2 * 14'268'123 + 100, true},
      {700 * pc::kMilli, false},  // frame 49 starts at 699.14 ms: 0.86 ms in
  };
  for (const Case& c : cases) {
    Rig rig;
    EXPECT_EQ(retrace_at(rig.machine, c.t), c.retrace) << "at " << c.t;
  }
}

TEST(Clock, EveryFrameOfAFifteenMinuteShowStartsInItselfAndEndsInTheOneBefore) {
  using namespace pc::vga_timing;
  const std::int64_t last = frame_at(15 * 60 * pc::kSecond) + 1;
  ASSERT_GT(last, 63'000);
  EXPECT_EQ(frame_at(0), 0);
  std::int64_t wrong = 0;
  for (std::int64_t k = 1; k <= last; ++k) {
    if (frame_at(frame_start(k)) != k || frame_at(frame_start(k) - 1) != k - 1) {
      if (++wrong <= 5) ADD_FAILURE() << "frame " << k << " starts at " << frame_start(k);
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(Clock, AWaitPlusAFullDacLoadTakesOneFramePerPass) {
  // A fade step's 769 port writes cost 0.77 ms, so the 63.6 us retrace is over by the next wait: each
  // pass waits for the next frame, as fades did on the period machine.
  Rig rig;
  gfx::PalettePair pair;
  std::vector<pc::Nanos> passes;
  for (int i = 0; i < 10; ++i) {
    gfx::wait_vretrace();
    passes.push_back(rig.machine.now());
    gfx::fade_palette_up(pair, 1);
  }
  for (std::size_t i = 1; i < passes.size(); ++i) {
    const pc::Nanos k = pc::vga_timing::frame_at(passes[i]);
    EXPECT_EQ(k, pc::vga_timing::frame_at(passes[i - 1]) + 1);
    EXPECT_LT(passes[i] - pc::vga_timing::frame_start(k), 3 * pc::cost::port_access);
  }
}

TEST(Clock, TheNewRetraceWaitNeverReturnsTwiceInOneRetrace) {
  Rig rig;
  gfx::wait_vretrace();
  const std::int64_t first = pc::vga_timing::frame_at(rig.machine.now());
  gfx::wait_vretrace();  // the plain form: still in the same retrace, so it returns at once
  EXPECT_EQ(pc::vga_timing::frame_at(rig.machine.now()), first);
  for (int i = 1; i <= 8; ++i) {
    gfx::wait_vretrace(gfx::RetraceWait::new_retrace);
    EXPECT_EQ(pc::vga_timing::frame_at(rig.machine.now()), first + i);
  }
}

TEST(Clock, ALatchedFrameIsVideoMemoryAndDacAtTheRetraceStart) {
  Rig rig;
  rig.machine.bios_set_mode(pc::kMode13h);
  std::vector<std::uint8_t> a(64'000, 11), b(64'000, 22);
  gfx::wait_vretrace();
  gfx::copy_to_screen(a.data());  // 8 ms: lands before the next retrace
  std::uint8_t palette[768] = {};
  palette[11 * 3] = 63;
  gfx::set_palette(palette);
  gfx::wait_vretrace(gfx::RetraceWait::new_retrace);
  ASSERT_FALSE(rig.host.frames.empty());
  const pc::DisplayedFrame& shown = rig.host.frames.back();
  EXPECT_EQ(shown.mode, pc::kMode13h);
  EXPECT_EQ(std::vector<std::uint8_t>(shown.vram.begin(), shown.vram.end()), a);
  EXPECT_EQ(shown.dac[11 * 3], 63);
  // A copy that starts 10 ms into a frame is cut by the next retrace: the latched frame has the new rows
  // that had arrived (about 4.27 ms of 8 ms worth) over the old ones.
  rig.machine.advance_to(rig.machine.now() + 10 * pc::kMilli);
  const pc::Nanos start = rig.machine.now();
  const pc::Nanos retrace = pc::vga_timing::frame_start(pc::vga_timing::frame_at(start) + 1);
  gfx::copy_to_screen(b.data());
  const pc::DisplayedFrame& torn = rig.host.frames.back();
  EXPECT_EQ(torn.vram[0], 22);
  EXPECT_EQ(torn.vram[63'999], 11);
  // Row by row, each charged before it is stored: the row whose charge reaches the retrace is not in the
  // latched frame, every row before it is, whole.
  constexpr pc::Nanos row_cost = 320 * pc::cost::vram_byte;
  const auto arrived = static_cast<std::size_t>((retrace - start + row_cost - 1) / row_cost - 1);
  ASSERT_GT(arrived, 0u);
  ASSERT_LT(arrived, 200u);
  const std::vector<std::uint8_t> latched(torn.vram.begin(), torn.vram.end());
  EXPECT_EQ(std::count(latched.begin(), latched.begin() + static_cast<std::ptrdiff_t>(arrived * 320), 22),
            static_cast<std::ptrdiff_t>(arrived * 320));
  EXPECT_EQ(std::count(latched.begin() + static_cast<std::ptrdiff_t>(arrived * 320), latched.end(), 11),
            static_cast<std::ptrdiff_t>((200 - arrived) * 320));
}

}  // namespace
