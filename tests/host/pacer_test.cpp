// The window host's pacing rule on a fake wall clock: every latched frame is handed on no earlier than its
// wall time (within the latch slack), whatever the show does between latches, and a show that falls
// behind or stalls is never made to race.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "gfx/display.h"
#include "host/pacer.h"
#include "pc/pc.h"

namespace {

using std::chrono::nanoseconds;

// Time passes only when the test says so (the host's own work) or when the pacer sleeps.
class FakeClock : public host::WallClock {
 public:
  host::Timebase::Wall now() override { return now_; }
  void sleep_until(host::Timebase::Wall wall) override {
    ++sleeps;
    if (wall > now_) now_ = wall;
  }
  void advance(pc::Nanos ns) { now_ += nanoseconds(ns); }
  int sleeps = 0;

 private:
  host::Timebase::Wall now_{nanoseconds(1'000 * pc::kSecond)};
};

struct Latch {
  pc::Nanos emu;       // the latch's emulated time
  pc::Nanos lateness;  // wall time of its hand-off on the pacer's schedule, minus emu
  host::Timebase::Wall wall;
};

// The window host's pacing on the fake clock: held at every latch and every service point.
class PacedHost : public pc::MachineHost {
 public:
  explicit PacedHost(FakeClock& clock) : clock_(clock) {}
  void frame_latched(const pc::DisplayedFrame& f) override {
    pacer.hold_latch(f.time, clock_);
    latches.push_back({f.time, pacer.timebase().emulated_at(clock_.now()) - f.time, clock_.now()});
  }
  void service(pc::Machine& m) override { pacer.hold_service(m.now(), clock_); }
  host::Pacer pacer;
  std::vector<Latch> latches;

 private:
  FakeClock& clock_;
};

struct Rig {
  FakeClock clock;
  pc::Machine machine;
  pc::Runtime runtime;
  PacedHost host{clock};
  pc::Session session{machine, runtime};
  Rig() { machine.set_host(&host); }
  ~Rig() { machine.set_host(nullptr); }
};

const std::array<std::uint8_t, pc::kFrameBytes> kPicture{};

// A frame of a scene that draws as fast as it can: a full-frame copy (8 ms of bus time, so latches fall
// inside it with no service point between them), and the host's own work on the frame.
void draw_without_waiting(Rig& rig, pc::Nanos host_work) {
  pc::vram_copy(kPicture.data());
  rig.clock.advance(host_work);
}

// A frame of a scene that waits for the retrace first.
void draw_after_retrace(Rig& rig, pc::Nanos host_work) {
  gfx::wait_vretrace();
  pc::vram_copy(kPicture.data());
  rig.clock.advance(host_work);
}

// A frame of a fade: the retrace, then 769 DAC port writes.
void fade_step(Rig& rig, pc::Nanos host_work) {
  gfx::wait_vretrace();
  pc::outp(pc::port::dac_write_index, 0);
  for (int i = 0; i < 768; ++i) pc::outp(pc::port::dac_data, 0);
  rig.clock.advance(host_work);
}

struct Case {
  const char* what;
  std::function<void(Rig&, pc::Nanos)> frame;
  pc::Nanos host_work;  // wall time the host spends on a frame, far less than its emulated time
};

TEST(Pacer, NoLatchIsHandedOnBeforeItsWallTime) {
  const Case cases[] = {
      {"full-frame copies with no wait", draw_without_waiting, 30 * pc::kMicro},
      {"a copy after each retrace", draw_after_retrace, 30 * pc::kMicro},
      {"fade steps", fade_step, 10 * pc::kMicro},
      {"copies with no wait, the host taking most of the time", draw_without_waiting, 7 * pc::kMilli},
  };
  for (const Case& c : cases) {
    Rig rig;
    while (rig.machine.frames_latched() < 300) c.frame(rig, c.host_work);
    ASSERT_GE(rig.host.latches.size(), 300u) << c.what;
    for (std::size_t i = 0; i < rig.host.latches.size(); ++i) {
      const Latch& l = rig.host.latches[i];
      EXPECT_GE(l.lateness, -host::Pacer::kLatchSlack) << c.what << ": latch " << i << " early";
      // The host is far faster than the show, so nothing makes a latch late either.
      EXPECT_LE(l.lateness, c.host_work) << c.what << ": latch " << i << " late";
    }
    // And the frames come 70 a second on the wall clock, not in bursts.
    for (std::size_t i = 1; i < rig.host.latches.size(); ++i) {
      const pc::Nanos gap = (rig.host.latches[i].wall - rig.host.latches[i - 1].wall).count();
      const pc::Nanos period = rig.host.latches[i].emu - rig.host.latches[i - 1].emu;
      EXPECT_NEAR(static_cast<double>(gap), static_cast<double>(period), 2.0 * host::Pacer::kLatchSlack + 1)
          << c.what << ": latch " << i;
    }
  }
}

// A host slower than the show's own time: it never sleeps, and when it has fallen far behind it takes up
// the wall clock from where it is instead of racing through the frames it missed.
TEST(Pacer, AShowThatFallsBehindNeverSleepsAndStartsAfresh) {
  Rig rig;
  while (rig.machine.frames_latched() < 200) draw_without_waiting(rig, 20 * pc::kMilli);
  EXPECT_EQ(rig.clock.sleeps, 0);
  pc::Nanos worst = 0;
  for (const Latch& l : rig.host.latches) {
    EXPECT_GE(l.lateness, 0);
    worst = std::max(worst, l.lateness);
  }
  EXPECT_LE(worst, host::Pacer::kStall + 20 * pc::kMilli);
  EXPECT_GT(worst, host::Pacer::kStall / 2) << "the show should have fallen well behind";
}

TEST(Pacer, AfterAStallTheFramesComeOnTheirTimeAgainNotInABurst) {
  Rig rig;
  while (rig.machine.frames_latched() < 50) draw_after_retrace(rig, 30 * pc::kMicro);
  rig.clock.advance(3 * pc::kSecond);  // the setup menu, a suspended process
  const std::size_t resumed = rig.host.latches.size();
  while (rig.machine.frames_latched() < 150) draw_after_retrace(rig, 30 * pc::kMicro);
  for (std::size_t i = resumed + 1; i < rig.host.latches.size(); ++i) {
    const Latch& l = rig.host.latches[i];
    EXPECT_GE(l.lateness, -host::Pacer::kLatchSlack) << "latch " << i;
    EXPECT_LE(l.lateness, host::Pacer::kLatchSlack) << "latch " << i << ": still catching up";
    const pc::Nanos gap = (l.wall - rig.host.latches[i - 1].wall).count();
    EXPECT_GT(gap, 14 * pc::kMilli) << "latch " << i << " came in a burst";
  }
}

}  // namespace
