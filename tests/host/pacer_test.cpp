// The window host's pacing rule on a fake wall clock: every latched frame is handed on no earlier than its
// wall time (within the latch slack), whatever the show does between latches, and a show that falls
// behind or stalls is never made to race. While a (fake) sound device plays, the picture is held to what
// the device has played instead: through jitter, an underrun, a device clock off either way, a stall.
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
    if (moved) moved(now_);
  }
  void advance(pc::Nanos ns) {
    now_ += nanoseconds(ns);
    if (moved) moved(now_);
  }
  int sleeps = 0;
  std::function<void(host::Timebase::Wall)> moved;  // a device's callbacks, as time passes

 private:
  host::Timebase::Wall now_{nanoseconds(1'000 * pc::kSecond)};
};

struct Latch {
  pc::Nanos emu;       // the latch's emulated time
  pc::Nanos lateness;  // wall time of its hand-off on the pacer's schedule, minus emu
  host::Timebase::Wall wall;
};

// The window host's pacing on the fake clock: held at every latch and every service point. Or the page's
// (page_like): sleeping off whole milliseconds of a lead, as its timers go, at both.
class PacedHost : public pc::MachineHost {
 public:
  explicit PacedHost(FakeClock& clock) : clock_(clock) {}
  void frame_latched(const pc::DisplayedFrame& f) override {
    if (!page_like) pacer.hold_latch(f.time, clock_);
    if (page_like) sleep_ms(pacer.page_latch_ms(f.time, clock_.now()));
    latches.push_back({f.time, pacer.timebase().emulated_at(clock_.now()) - f.time, clock_.now()});
  }
  void service(pc::Machine& m) override {
    // As the window host tells it: the next latch, where nothing was done on the machine since the last
    // service point.
    const bool idle = m.operations() == operations_;
    operations_ = m.operations();
    if (!page_like)
      return pacer.hold_service(m.now(), clock_, idle ? pc::vga_timing::frame_start(m.frames_latched() + 1) : 0);
    sleep_ms(pacer.page_service_ms(m.now(), clock_.now()));
  }
  bool page_like = false;
  host::Pacer pacer;
  std::vector<Latch> latches;

 private:
  void sleep_ms(int ms) {
    if (ms > 0) clock_.sleep_until(clock_.now() + nanoseconds(ms * pc::kMilli));
  }
  FakeClock& clock_;
  std::uint64_t operations_ = 0;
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
  // The page sleeps whole milliseconds only: a latch may come up to one early.
  for (const bool page : {false, true})
  for (const Case& c : cases) {
    SCOPED_TRACE(page ? "the page's pacing" : "the window's pacing");
    const pc::Nanos early = page ? pc::kMilli : host::Pacer::kLatchSlack;
    Rig rig;
    rig.host.page_like = page;
    while (rig.machine.frames_latched() < 300) c.frame(rig, c.host_work);
    ASSERT_GE(rig.host.latches.size(), 300u) << c.what;
    for (std::size_t i = 0; i < rig.host.latches.size(); ++i) {
      const Latch& l = rig.host.latches[i];
      EXPECT_GE(l.lateness, -early) << c.what << ": latch " << i << " early";
      // The host is far faster than the show, so nothing makes a latch late either.
      EXPECT_LE(l.lateness, c.host_work) << c.what << ": latch " << i << " late";
    }
    // And the frames come 70 a second on the wall clock, not in bursts.
    for (std::size_t i = 1; i < rig.host.latches.size(); ++i) {
      const pc::Nanos gap = (rig.host.latches[i].wall - rig.host.latches[i - 1].wall).count();
      const pc::Nanos period = rig.host.latches[i].emu - rig.host.latches[i - 1].emu;
      EXPECT_NEAR(static_cast<double>(gap), static_cast<double>(period), 2.0 * static_cast<double>(early) + 1)
          << c.what << ": latch " << i;
    }
  }
}

// A lead of less than a frame is left at the service points for the next latch to sleep off: whatever a
// scene does between two latches, its thread wakes once a frame at most (and the latches still come on
// their time: the test above).
TEST(Pacer, TheShowsThreadSleepsAtMostOnceAFrame) {
  const Case cases[] = {
      {"full-frame copies with no wait", draw_without_waiting, 30 * pc::kMicro},
      {"a copy after each retrace", draw_after_retrace, 30 * pc::kMicro},
      {"fade steps", fade_step, 10 * pc::kMicro},
  };
  for (const Case& c : cases) {
    Rig rig;
    while (rig.machine.frames_latched() < 300) c.frame(rig, c.host_work);
    EXPECT_LE(rig.clock.sleeps, rig.machine.frames_latched()) << c.what;
    EXPECT_GE(rig.clock.sleeps, rig.machine.frames_latched() - 2) << c.what << ": the latches were not held";
  }
}

// At a service point, by the show's lead on the wall clock and by where the sound a playing device has
// been given ends: slept off when more than a frame ahead, or when past that sound by more than the slack
// (a mark up to here may not be known yet); left for the latch otherwise.
TEST(Pacer, AServicePointSleepsOnlyWhereTheLatchCannotWait) {
  struct ServiceCase {
    const char* what;
    pc::Nanos lead;   // the show's emulated time, ahead of the wall clock's
    pc::Nanos given;  // where the device's sound ends, past the wall clock's emulated time (-1: no device)
    pc::Nanos slept;  // how long the service point sleeps
    pc::Nanos idle_latch = 0;  // the next latch, past the show's time, where the show is idle (0: busy)
  };
  constexpr pc::Nanos kMs = pc::kMilli;
  const ServiceCase cases[] = {
      {"no device, within the slack", 300 * pc::kMicro, -1, 0},
      {"no device, a few milliseconds ahead", 5 * kMs, -1, 0},
      {"no device, just within a frame", host::Pacer::kFoldLead, -1, 0},
      {"no device, more than a frame ahead", 20 * kMs, -1, 20 * kMs},
      {"a device given well past the show", 5 * kMs, 30 * kMs, 0},
      {"a device given up to just within the slack of the show", 5 * kMs, 5 * kMs - host::Pacer::kSlack, 0},
      {"a device given up to 2 ms, the show 5 ms ahead", 5 * kMs, 2 * kMs, 5 * kMs},
      {"a device given past the show, which is more than a frame ahead", 20 * kMs, 40 * kMs, 20 * kMs},
      {"idle, no device, a few milliseconds ahead", 5 * kMs, -1, 0, 9 * kMs},
      {"idle, a device given well past the show", 5 * kMs, 30 * kMs, 0, 9 * kMs},
      {"idle, a device given up to 2 ms, the show 5 ms ahead: on to the latch", 5 * kMs, 2 * kMs, 14 * kMs, 9 * kMs},
      {"idle, no device, more than a frame ahead", 20 * kMs, -1, 20 * kMs, 9 * kMs},
      {"idle, a device given past the show, which is more than a frame ahead", 20 * kMs, 40 * kMs, 20 * kMs,
       9 * kMs},
  };
  for (const ServiceCase& c : cases) {
    FakeClock clock;
    host::Pacer pacer;
    constexpr pc::Nanos kEmu = 5 * pc::kSecond;
    if (c.given < 0) {
      pacer.anchor(kEmu, clock.now());
    } else {
      pacer.timebase().held_to_heard(kEmu, kEmu + c.given, 23 * kMs, clock.now());
    }
    const host::Timebase::Wall before = clock.now();
    pacer.hold_service(kEmu + c.lead, clock, c.idle_latch ? kEmu + c.lead + c.idle_latch : 0);
    EXPECT_EQ((clock.now() - before).count(), c.slept) << c.what;
  }
}

// A latch's sleep ends on the mapping as it is when the sleep ends: where a device's first report puts the
// mapping back meanwhile (by its buffering), the latch is held again until its time has come on it; where
// the device then stands still, for kStall at most.
TEST(Pacer, ALatchIsHeldOnTheMappingAsItIsWhenItsSleepEnds) {
  struct LatchCase {
    const char* what;
    pc::Nanos back;   // how far the device's first report puts the mapping back, while the latch sleeps
    bool plays;       // the device goes on playing after it (else it stands still)
    pc::Nanos slept;  // how long the latch holds the show
  };
  constexpr pc::Nanos kMs = pc::kMilli, kLead = 10 * kMs;
  const LatchCase cases[] = {
      {"no report meanwhile", 0, true, kLead},
      {"a report 40 ms back, the device playing on", 40 * kMs, true, kLead + 40 * kMs},
      {"a report 40 ms back, the device standing still", 40 * kMs, false, host::Pacer::kStall},
  };
  for (const LatchCase& c : cases) {
    FakeClock clock;
    host::Pacer pacer;
    constexpr pc::Nanos kEmu = 5 * pc::kSecond;
    const host::Timebase::Wall start = clock.now();
    pacer.anchor(kEmu, start);
    bool reported = false;
    clock.moved = [&](host::Timebase::Wall now) {
      const pc::Nanos since = (now - start).count();
      if (c.back == 0) return;
      if (!reported) {
        reported = true;
        pacer.timebase().held_to_heard(kEmu + since - c.back, kEmu + since - c.back + 23 * kMs, 23 * kMs, now);
      } else if (c.plays) {
        // Playing on: heard and given move with the wall clock from where the report put them.
        pacer.timebase().held_to_heard(kEmu + since - c.back, kEmu + since - c.back + 23 * kMs, 23 * kMs, now);
      }
    };
    pacer.hold_latch(kEmu + kLead, clock);
    const pc::Nanos slept = (clock.now() - start).count();
    if (c.plays) {
      EXPECT_EQ(slept, c.slept) << c.what;
      EXPECT_GE(pacer.timebase().emulated_at(clock.now()) - (kEmu + kLead), -host::Pacer::kLatchSlack) << c.what;
    } else {
      EXPECT_GE(slept, c.slept) << c.what << ": gave up before kStall";
      EXPECT_LT(slept, c.slept + 100 * kMs) << c.what << ": held far past kStall";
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

// A sound device on the fake clock. What it has played (heard, in emulated time) runs at `rate` times
// the wall clock from play's start, but stands still through an underrun: its callbacks stop for
// `underrun` from `underrun_at`, it plays out the buffer it holds, and then nothing until the callbacks
// come again. It asks for a buffer every buffer's length of its own time, and every third callback comes
// 3 ms late (so that its report, made as if it came on time, is behind what it plays).
struct FakeDevice {
  double rate = 1.0;
  pc::Nanos underrun_at = -1, underrun = 0;  // wall time from play's start
  static constexpr pc::Nanos kBuffer = 23 * pc::kMilli;
  pc::Nanos late = 3 * pc::kMilli;

  host::Timebase::Wall start{};
  pc::Nanos emu_start = 0;
  // The emulated time heard at wall time `since` after the start.
  pc::Nanos heard_at(pc::Nanos since) const {
    pc::Nanos played = since;
    if (underrun_at >= 0 && since > underrun_at + kBuffer)
      played -= std::min(since, underrun_at + underrun) - (underrun_at + kBuffer);
    return emu_start + static_cast<pc::Nanos>(static_cast<double>(played) * rate);
  }
  pc::Nanos heard_at(host::Timebase::Wall w) const { return heard_at((w - start).count()); }

  int callbacks = 0;
  pc::Nanos next = 0;  // the next callback's due time (on time), wall from the start
  void play_until(host::Timebase::Wall now, host::Timebase& timebase) {
    const pc::Nanos until = (now - start).count();
    for (;;) {
      pc::Nanos due = next;
      if (underrun_at >= 0 && due >= underrun_at && due < underrun_at + underrun) due = underrun_at + underrun;
      const bool late_one = callbacks % 3 == 2;
      const pc::Nanos comes = due + (late_one ? late : 0);
      if (comes > until) return;
      // The report is made as if the callback came on time: the device then holds one buffer.
      const pc::Nanos heard = heard_at(due);
      timebase.held_to_heard(heard, heard + kBuffer, kBuffer, start + nanoseconds(comes));
      ++callbacks;
      next = due + static_cast<pc::Nanos>(static_cast<double>(kBuffer) / rate);
    }
  }
};

// Play starts at the first frame, as the sound output's start anchors the mapping; from then on the device
// plays whenever the clock moves.
void start_playing(Rig& rig, FakeDevice& device) {
  draw_after_retrace(rig, 30 * pc::kMicro);
  device.start = rig.clock.now();
  device.emu_start = rig.machine.now();
  rig.host.pacer.anchor(device.emu_start, device.start);
  rig.clock.moved = [&rig, &device](host::Timebase::Wall now) { device.play_until(now, rig.host.pacer.timebase()); };
}

struct HeardCase {
  const char* what;
  double rate;
  pc::Nanos underrun_at, underrun;  // the device's underrun (-1: none)
  pc::Nanos show_stall_at, show_stall;  // the show's own thread stalls (-1: never)
};

// The rule "held to the heard position", with the window's pacing and with the page's: once play has run
// for a moment, every frame is handed on within one frame of the music being heard at that instant,
// except in the half second after a fault.
TEST(Pacer, WhileADevicePlaysThePictureIsHeldToWhatItHasPlayed) {
  constexpr pc::Nanos kFrame = 14'268'000;  // one frame at 70.086 Hz, to the microsecond below
  const HeardCase cases[] = {
      {"a steady device", 1.0, -1, 0, -1, 0},
      {"a device clock 0.1% fast", 1.001, -1, 0, -1, 0},
      {"a device clock 0.1% slow", 0.999, -1, 0, -1, 0},
      {"a 100 ms underrun", 1.0, 3 * pc::kSecond, 100 * pc::kMilli, -1, 0},
      {"a 100 ms underrun on a fast device", 1.001, 3 * pc::kSecond, 100 * pc::kMilli, -1, 0},
      {"the show's thread stalled 300 ms", 1.0, -1, 0, 3 * pc::kSecond, 300 * pc::kMilli},
  };
  for (const bool page : {false, true})
  for (const HeardCase& c : cases) {
    SCOPED_TRACE(page ? "the page's pacing" : "the window's pacing");
    Rig rig;
    rig.host.page_like = page;
    FakeDevice device;
    device.rate = c.rate;
    device.underrun_at = c.underrun_at;
    device.underrun = c.underrun;
    start_playing(rig, device);
    const std::size_t first = rig.host.latches.size();
    bool stalled = false;
    while (rig.machine.frames_latched() < 3000) {  // 43 s: 0.1% of it is three frames
      const pc::Nanos since = (rig.clock.now() - device.start).count();
      if (c.show_stall_at >= 0 && !stalled && since >= c.show_stall_at) {
        stalled = true;
        rig.clock.advance(c.show_stall);
      }
      draw_after_retrace(rig, 30 * pc::kMicro);
    }
    const pc::Nanos fault_at = c.underrun_at >= 0 ? c.underrun_at : c.show_stall_at;
    const pc::Nanos fault_end = fault_at + std::max(c.underrun, c.show_stall);
    pc::Nanos worst = 0;
    int checked = 0;
    for (std::size_t i = first; i < rig.host.latches.size(); ++i) {
      const Latch& l = rig.host.latches[i];
      const pc::Nanos since = (l.wall - device.start).count();
      const pc::Nanos av = l.emu - device.heard_at(l.wall);  // positive: the picture leads the sound
      // Never far ahead, even inside a fault: the show does not pass what the device was given.
      EXPECT_LE(av, FakeDevice::kBuffer + kFrame) << c.what << ": latch " << i << " at " << since;
      if (since < 500 * pc::kMilli) continue;
      if (fault_at >= 0 && since >= fault_at && since < fault_end + 500 * pc::kMilli) continue;
      EXPECT_LE(std::abs(av), kFrame) << c.what << ": latch " << i << " at " << since;
      worst = std::max(worst, std::abs(av));
      ++checked;
    }
    EXPECT_GT(checked, 2500) << c.what;
    EXPECT_GT(device.callbacks, 1500) << c.what;
    RecordProperty(c.what, static_cast<int>(worst / pc::kMicro));
  }
}

// A show that only waits on the music (the kit's spin on a mark: a skip of a few milliseconds, then a
// service point, with no operation on the machine) behind a playing device: its thread wakes once a frame,
// not once more wherever it has got past the sound the device has been given, and its frames still come
// on their time, never early, and with the music.
TEST(Pacer, AShowWaitingBehindADeviceWakesOnceAFrame) {
  constexpr pc::Nanos kFrame = 14'268'000;
  const struct {
    const char* what;
    double rate;
    pc::Nanos late;  // every third callback
    pc::Nanos step;  // the spin's skip
    // Where the device's reports never put the mapping back: then the frame's one sleep is all. (A slow
    // device's, or a late callback's, may put it back by more than the latch's slack while the latch's
    // sleep is under way, and the latch then sleeps the rest too.)
    bool once_a_frame;
  } cases[] = {
      {"a steady device, 5 ms steps", 1.0, 0, 5 * pc::kMilli, true},
      {"a steady device, 1 ms steps", 1.0, 0, pc::kMilli, true},
      {"a device clock 0.1% fast", 1.001, 0, 5 * pc::kMilli, true},
      {"a device clock 0.1% slow", 0.999, 0, 5 * pc::kMilli, false},
      {"every third callback 3 ms late", 1.0, 3 * pc::kMilli, 5 * pc::kMilli, false},
  };
  for (const auto& c : cases) {
    Rig rig;
    FakeDevice device;
    device.rate = c.rate;
    device.late = c.late;
    start_playing(rig, device);
    const std::size_t first = rig.host.latches.size();
    const int sleeps_before = rig.clock.sleeps;
    const std::int64_t frames_before = rig.machine.frames_latched();
    while (rig.machine.frames_latched() < 1500) {
      rig.machine.skip_to(rig.machine.now() + c.step);
      rig.machine.safe_point();
      rig.machine.charge(2 * pc::kMicro);  // the kit call's own time, which takes the latch
    }
    const std::int64_t frames = rig.machine.frames_latched() - frames_before;
    if (c.once_a_frame) {
      EXPECT_LE(rig.clock.sleeps - sleeps_before, frames + frames / 50) << c.what;
    }
    for (std::size_t i = first + 35; i < rig.host.latches.size(); ++i) {
      const Latch& l = rig.host.latches[i];
      EXPECT_GE(l.lateness, -host::Pacer::kLatchSlack) << c.what << ": latch " << i << " early";
      EXPECT_LE(std::abs(l.emu - device.heard_at(l.wall)), kFrame) << c.what << ": latch " << i;
    }
  }
}

}  // namespace
