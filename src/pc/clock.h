// The emulated clock: one time, in nanoseconds, for everything the show can observe.
//
// Time moves only by the costs that platform operations charge (below) and by the skips the machine takes
// through busy-wait spins. The constants live here, in one place, with where each figure comes from.
#pragma once

#include <cstdint>

namespace pc {

using Nanos = std::int64_t;

constexpr Nanos kMicro = 1'000;
constexpr Nanos kMilli = 1'000'000;
constexpr Nanos kSecond = 1'000'000'000;

namespace cost {
// An ISA I/O cycle took about 1 us on a period PC (8 MHz bus, wait states included).
constexpr Nanos port_access = 1 * kMicro;
// CPU writes to video memory on a period VGA card: a few to about 20 MB/s. 8 MB/s is a middling card:
// 125 ns a byte, so a full 64,000-byte frame takes 8 ms, a little over half a 70 Hz frame.
constexpr Nanos vram_byte = 125;
// A call into the sound kit (a far call, a little bookkeeping, a return): a few microseconds.
constexpr Nanos kit_call = 2 * kMicro;
}  // namespace cost

// VGA mode 13h (and text mode 3) timing: a 25.175 MHz dot clock, 800 dots a line, 449 lines a frame.
// Frame k starts at k * 800 * 449 / 25.175e6 s = k * 14368000000 / 1007 ns (exactly; 25175000 = 1007 * 25000).
// The vertical retrace (sync) lasts 2 lines: 1600 dots = 64000000 / 1007 ns, about 63.6 us. We put the retrace
// at the start of each frame period, so the frame that has just been scanned out is latched there.
namespace vga_timing {
constexpr std::int64_t frame_num = 14'368'000'000;  // ns, over frame_den
constexpr std::int64_t frame_den = 1007;
constexpr std::int64_t retrace_num = 64'000'000;
constexpr double frames_per_second = 25'175'000.0 / (800.0 * 449.0);  // 70.086...

// Start of frame period k (k >= 0).
constexpr Nanos frame_start(std::int64_t k) { return k * frame_num / frame_den; }
// End of the retrace of frame period k.
constexpr Nanos retrace_end(std::int64_t k) { return (k * frame_num + retrace_num) / frame_den; }
// The frame period that contains time t (t >= 0). k = floor(t * den / num) never starts after t, since
// k * num <= t * den; but frame_start rounds down, so frame k + 1 may start within t's own nanosecond
// (t < (k + 1) * num / den < t + 1), and then t is in it. Frame k + 2 starts at least num / den - 1 ns
// after t: one step at most.
constexpr std::int64_t frame_at(Nanos t) {
  const std::int64_t k = t * frame_den / frame_num;
  return frame_start(k + 1) <= t ? k + 1 : k;
}
}  // namespace vga_timing

}  // namespace pc
