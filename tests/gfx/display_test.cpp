// The display and palette operations on a bare machine: fade arithmetic, what the DAC loads mask, the two
// forms of the retrace wait, and the frame copies going through the video bus.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "gfx/display.h"
#include "pc/pc.h"

namespace {

using Palette = std::array<std::uint8_t, gfx::kPaletteBytes>;

class Display : public ::testing::Test {
 protected:
  pc::Machine machine;
  pc::Runtime runtime;
  pc::Session session{machine, runtime};
};

Palette uniform(std::uint8_t v) {
  Palette p;
  p.fill(v);
  return p;
}

// Every value from 0 to 63, odd and even, in every position: 37 is prime to 64.
Palette picture_palette() {
  Palette p;
  for (int i = 0; i < gfx::kPaletteBytes; ++i) p[i] = static_cast<std::uint8_t>((i * 37) % 64);
  return p;
}

// Where a byte stands after k steps of s from w toward t (k >= 1): it moves by s a step and stops on
// the target; a byte already past its target lands on it at once.
int after_steps(bool up, int w, int t, int s, int k) {
  if (up) return w >= t ? t : std::min(w + k * s, t);
  return w <= t ? t : std::max(w - k * s, t);
}

struct FadeCase {
  const char* name;
  bool up;
  Palette work, target;
  std::uint8_t step;
  int steps;
};

TEST_F(Display, FadesMoveEveryByteOneStepAtATimeAndEndExactlyOnTheTarget) {
  const Palette pic = picture_palette();
  const FadeCase cases[] = {
      {"in from black, 64 of 1 (targets of 0 stay 0)", true, uniform(0), pic, 1, 64},
      {"from white, 16 of 4", false, uniform(63), pic, 4, 16},
      {"in from black, 32 of 2, odd targets", true, uniform(0), pic, 2, 32},
      {"in from black, 8 of 8", true, uniform(0), pic, 8, 8},
      {"out to black, 8 of 8", false, pic, uniform(0), 8, 8},
      {"out to black, 64 of 1", false, pic, uniform(0), 1, 64},
      {"up with every byte above its target", true, uniform(63), pic, 1, 1},
      {"down with every byte below its target", false, uniform(0), pic, 4, 1},
  };
  for (const FadeCase& c : cases) {
    SCOPED_TRACE(c.name);
    gfx::PalettePair pair;
    std::copy(c.work.begin(), c.work.end(), pair.work_palette);
    std::copy(c.target.begin(), c.target.end(), pair.target_palette);
    for (int k = 1; k <= c.steps; ++k) {
      if (c.up)
        gfx::fade_palette_up(pair, c.step);
      else
        gfx::fade_palette_down(pair, c.step);
      for (int i = 0; i < gfx::kPaletteBytes; ++i) {
        ASSERT_EQ(pair.work_palette[i], after_steps(c.up, c.work[i], c.target[i], c.step, k))
            << "byte " << i << " after step " << k;
        ASSERT_EQ(pair.target_palette[i], c.target[i]) << "the target changed";
      }
      ASSERT_TRUE(std::equal(pair.work_palette, pair.work_palette + gfx::kPaletteBytes, machine.dac()))
          << "the DAC is not the work palette after step " << k;
    }
    EXPECT_TRUE(std::equal(c.target.begin(), c.target.end(), machine.dac())) << "not on the target";
  }
}

// What the keyboard handler saw of the DAC when it ran.
Palette dac_seen_by_handler;
bool handler_ran = false;
void recording_handler() {
  (void)pc::inp(pc::port::kbd_data);
  std::copy(pc::machine().dac(), pc::machine().dac() + gfx::kPaletteBytes, dac_seen_by_handler.begin());
  handler_ran = true;
  pc::outp(pc::port::pic_command, 0x20);
}

TEST_F(Display, OnlyTheFadeStepsMaskTheKeyboardDuringTheirDacLoad) {
  static gfx::PalettePair pair;
  static const Palette grey = uniform(33);
  struct MaskCase {
    const char* name;
    void (*load)();
    bool masked;
  };
  // From all 0 toward all 33, one step of 63 lands on the target in either direction.
  const MaskCase cases[] = {
      {"fade_palette_up", [] { gfx::fade_palette_up(pair, 63); }, true},
      {"fade_palette_down", [] { gfx::fade_palette_down(pair, 63); }, true},
      {"set_palette", [] { gfx::set_palette(grey.data()); }, false},
      {"set_dac_white", [] { gfx::set_dac_white(); }, false},
  };
  pc::dpmi_set_pm_vector(9, pc::Vector{pc::kCodeSelector, machine.register_handler(&recording_handler)});
  const Palette black = uniform(0);
  for (const MaskCase& c : cases) {
    SCOPED_TRACE(c.name);
    gfx::set_palette(black.data());
    std::fill(std::begin(pair.work_palette), std::end(pair.work_palette), std::uint8_t{0});
    std::fill(std::begin(pair.target_palette), std::end(pair.target_palette), std::uint8_t{33});
    handler_ran = false;
    machine.press_key(0x1E);  // pending: the first place that allows interrupts takes it
    c.load();
    EXPECT_TRUE(handler_ran) << "the key waited past the end of the operation";
    Palette after;
    std::copy(machine.dac(), machine.dac() + gfx::kPaletteBytes, after.begin());
    EXPECT_NE(after, black);
    // Masked, the key comes when the load is whole; unmasked, before the load has begun.
    EXPECT_EQ(dac_seen_by_handler, c.masked ? after : black);
    EXPECT_TRUE(machine.interrupts_enabled());
  }
}

struct WaitCase {
  const char* name;
  gfx::RetraceWait form;
  pc::Nanos into_frame;  // where in frame period 10 the first call starts
  int calls;
  std::int64_t returns_in;  // the frame period whose retrace the last call returns in
};

TEST_F(Display, RetraceWaitsReturnInTheRetraceTheirFormAsksFor) {
  using gfx::RetraceWait;
  const WaitCase cases[] = {
      {"plain, retrace in progress: at once", RetraceWait::plain, 10 * pc::kMicro, 1, 10},
      {"plain, mid-frame: the next retrace", RetraceWait::plain, 5 * pc::kMilli, 1, 11},
      {"plain twice in a row: both in one retrace", RetraceWait::plain, 5 * pc::kMilli, 2, 11},
      {"new retrace, retrace in progress: the next one", RetraceWait::new_retrace, 10 * pc::kMicro, 1, 11},
      {"new retrace, mid-frame: the next retrace", RetraceWait::new_retrace, 5 * pc::kMilli, 1, 11},
      {"new retrace twice in a row: once a frame", RetraceWait::new_retrace, 5 * pc::kMilli, 2, 12},
  };
  std::int64_t base = 10;
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.name);
    base += 100;  // each case starts well past where the previous one ended
    machine.advance_to(pc::vga_timing::frame_start(base) + c.into_frame);
    for (int i = 0; i < c.calls; ++i) gfx::wait_vretrace(c.form);
    const std::int64_t k = base + c.returns_in - 10;
    EXPECT_EQ(pc::vga_timing::frame_at(machine.now()), k);
    EXPECT_LT(machine.now(), pc::vga_timing::retrace_end(k)) << "returned after the retrace had ended";
  }
}

TEST_F(Display, FrameCopiesAndClearsGoThroughTheVideoBus) {
  std::vector<std::uint8_t> frame(gfx::kFrameBytes);
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(i % 251 + 1);
  const std::vector<std::uint8_t> zeros(gfx::kFrameBytes, 0);
  struct BusCase {
    const char* name;
    std::function<void()> write;
    const std::vector<std::uint8_t>& expected;
  };
  const BusCase cases[] = {
      {"copy_to_screen", [&] { gfx::copy_to_screen(frame.data()); }, frame},
      {"clear_screen", [] { gfx::clear_screen(); }, zeros},
  };
  for (const BusCase& c : cases) {
    SCOPED_TRACE(c.name);
    const pc::Nanos start = machine.now();
    c.write();
    // 64,000 bytes at the period bus rate: 8 ms, more than half a frame.
    EXPECT_EQ(machine.now() - start, gfx::kFrameBytes * pc::cost::vram_byte);
    EXPECT_TRUE(std::equal(c.expected.begin(), c.expected.end(), machine.vram()));
  }
}

}  // namespace
