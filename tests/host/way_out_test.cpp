// The window host's rule for a close or a signal: an ESC press while the show can take one, and an end
// from the host when it cannot (no keyboard handler of the show's yet) or has not within the grace on
// both clocks.
#include <gtest/gtest.h>

#include <chrono>

#include "host/way_out.h"

namespace {

using host::WayOut;
using Wall = WayOut::Wall;
using std::chrono::milliseconds;
constexpr pc::Nanos kMs = pc::kMilli;

TEST(WayOut, BeforeTheShowTakesEscTheHostEndsItAtOnce) {
  WayOut w;
  EXPECT_EQ(w.asked(false, 0, Wall{}), WayOut::Action::stop);
}

// The host reads the wall clock only while something is pending: an ESC pressed for a close or a
// signal, whose grace runs. A stop ends the show at once and leaves nothing to wait on.
TEST(WayOut, OnlyAnEscPressedForTheHostIsPending) {
  const struct {
    const char* what;
    int asks;
    bool show_takes_esc;
    bool pending;
  } cases[] = {
      {"nothing asked", 0, true, false},
      {"asked before the show takes ESC", 1, false, false},
      {"asked while the show takes ESC", 1, true, true},
      {"asked twice while the show takes ESC", 2, true, true},
  };
  for (const auto& c : cases) {
    WayOut w;
    for (int i = 0; i < c.asks; ++i) (void)w.asked(c.show_takes_esc, i * kMs, Wall{milliseconds(i)});
    EXPECT_EQ(w.pending(), c.pending) << c.what;
  }
}

TEST(WayOut, AnUntakenEscEndsTheShowOnlyWhenBothClocksHavePassedTheGrace) {
  const Wall t0{milliseconds(1000)};
  const struct {
    pc::Nanos emu_later;
    int wall_later_ms;
    bool overdue;
  } cases[] = {
      {0, 0, false},
      {1999 * kMs, 5000, false},  // the show's clock behind (a stalled show): not yet
      {5000 * kMs, 1999, false},  // the show's clock ahead (it skipped on): not yet
      {2000 * kMs, 2000, true},
      {60'000 * kMs, 60'000, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.emu_later);
    WayOut w;
    ASSERT_EQ(w.asked(true, 7 * kMs, t0), WayOut::Action::press_esc);
    EXPECT_EQ(w.overdue(7 * kMs + c.emu_later, t0 + milliseconds(c.wall_later_ms)), c.overdue);
  }
}

TEST(WayOut, LaterRequestsPressEscAgainButTheFirstGraceCounts) {
  const Wall t0{milliseconds(0)};
  WayOut w;
  EXPECT_FALSE(w.overdue(10'000 * kMs, t0 + milliseconds(10'000))) << "nothing asked, nothing overdue";
  ASSERT_EQ(w.asked(true, 0, t0), WayOut::Action::press_esc);
  ASSERT_EQ(w.asked(true, 1500 * kMs, t0 + milliseconds(1500)), WayOut::Action::press_esc);
  EXPECT_TRUE(w.overdue(2000 * kMs, t0 + milliseconds(2000)));
}

}  // namespace
