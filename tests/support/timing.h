// The emulated times the show's tests reckon with: the fixture module's tick and row (speed 6 at 125 BPM,
// see fixtures::marks_module) and the displayed frame of mode 13h.
#pragma once

#include "pc/clock.h"

namespace testing_support {

constexpr pc::Nanos kTick = 20 * pc::kMilli;  // 2.5 / 125 BPM
constexpr pc::Nanos kRow = 6 * kTick;         // 0.12 s
// One displayed frame, a little over 14 ms (70.086 Hz), rounded down to the nanosecond.
constexpr pc::Nanos kFramePeriod = pc::vga_timing::frame_num / pc::vga_timing::frame_den;

}  // namespace testing_support
