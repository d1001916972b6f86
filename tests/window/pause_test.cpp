// Pause on the window host, on a fake wall clock with a fake sound device that the clock's sleeps drive:
// while paused the device is held and the show's thread sleeps; on resuming, the clock takes up where it
// stood before the device asks for sound again, so every later mark is still acted on within a frame of
// being heard, however long the pause.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "kit/device_output.h"
#include "kit/kit.h"
#include "state/show.h"
#include "support/show_fixture.h"
#include "host/window/window_host.h"

namespace {

constexpr int kRate = 44100;
constexpr std::size_t kBufferFrames = 512;
constexpr pc::Nanos kBuffer = static_cast<pc::Nanos>(kBufferFrames) * pc::kSecond / kRate;
constexpr pc::Nanos kFrame = pc::vga_timing::frame_num / pc::vga_timing::frame_den;

// The wall clock, and the sound device it drives: each buffer's callback comes when the clock passes its
// time, stamped through the host's timebase as SDL's callback is. Sleeping moves the clock on at once.
class FakeWall : public host::WallClock {
 public:
  host::Timebase::Wall now() override {
    std::lock_guard<std::mutex> lock(mutex_);
    return now_;
  }
  void sleep_until(host::Timebase::Wall wall) override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (wall > now_) now_ = wall;
    while (device && !held && next_callback_ <= now_) {
      device->fill(buffer_.data(), buffer_.size(), timebase->emulated_at(next_callback_));
      next_callback_ += std::chrono::nanoseconds(kBuffer);
    }
  }
  void pass(std::chrono::nanoseconds d) {
    std::lock_guard<std::mutex> lock(mutex_);
    now_ += d;
  }
  void resume_device_now() {
    std::lock_guard<std::mutex> lock(mutex_);
    next_callback_ = now_;
  }

  kit::DeviceOutput* device = nullptr;
  host::Timebase* timebase = nullptr;
  bool held = false;

 private:
  std::mutex mutex_;
  host::Timebase::Wall now_{std::chrono::seconds(1000)};
  host::Timebase::Wall next_callback_{std::chrono::seconds(1000)};
  std::vector<std::uint8_t> buffer_ = std::vector<std::uint8_t>(kBufferFrames * 4);
};

// The kit's device: a DeviceOutput whose start anchors the timebase and whose hold stops the callbacks,
// as SdlAudioOutput's do; it notes how far the clock stood from the show's when it was let go again.
class HeldDevice : public kit::Output {
 public:
  HeldDevice(FakeWall& wall, host::Timebase& timebase, pc::Nanos& resumed_off_by)
      : wall_(wall), timebase_(timebase), resumed_off_by_(resumed_off_by) {
    kit::DeviceFormat f;
    f.rate = kRate;
    f.buffer_frames = kBufferFrames;
    device_ = std::make_unique<kit::DeviceOutput>(f);
  }
  void start(kit::Player& player, pc::Nanos start) override {
    timebase_.anchor(start, wall_.now());
    device_->start(player, start);
    wall_.device = device_.get();
    wall_.timebase = &timebase_;
    wall_.resume_device_now();
  }
  pc::Nanos pump(pc::Nanos now) override { return device_->pump(now); }
  void stop() override {
    device_->stop();
    wall_.device = nullptr;
  }
  void hold(bool held) override {
    wall_.held = held;
    if (held) return;
    resumed_off_by_ = timebase_.emulated_at(wall_.now()) - pc::machine().now();
    wall_.resume_device_now();
  }

 private:
  FakeWall& wall_;
  host::Timebase& timebase_;
  pc::Nanos& resumed_off_by_;  // the test's: the kit lets the device go when the music stops
  std::unique_ptr<kit::DeviceOutput> device_;
};

TEST(WindowPause, MarksAfterAPauseAreActedOnWithinAFrameOfBeingHeard) {
  FakeWall wall;
  host::Shared shared;
  host::WindowMachineHost host(shared, nullptr, &wall);
  bool opened = false;
  pc::Nanos resumed_off_by = -pc::kSecond;
  testing_support::ShowRig rig({1, 2, 3, 4, 5}, 8);  // a mark every 0.96 s
  struct Taken {
    std::int32_t value;
    pc::Nanos heard, acted;
  };
  std::vector<Taken> taken;
  rig.options.kit_config.devices = {"Fake device"};
  rig.options.kit_config.chosen_device = 0;
  rig.options.kit_config.open_device = [&](const kit::Settings&, std::string&) -> std::unique_ptr<kit::Output> {
    opened = true;
    return std::make_unique<HeldDevice>(wall, host.timebase(), resumed_off_by);
  };
  rig.options.kit_config.mark_sink = [&](std::int32_t value, pc::Nanos heard) {
    taken.push_back({value, heard, pc::machine().now()});
  };

  std::thread show([&] {
    rig.install();
    rig.machine.set_host(&host);
    show::music_start();
    for (int mark = 1; mark <= 5; ++mark) {
      ASSERT_TRUE(show::music_wait(mark));
      if (mark == 2) shared.push_watch_key(host::WatchKey::pause);  // paused at the next service point
    }
    show::music_stop();
  });
  // Paused for a minute of the wall clock, then the same key goes on.
  while (!shared.paused.load()) std::this_thread::yield();
  EXPECT_TRUE(wall.held) << "the device plays on while the show is paused";
  wall.pass(std::chrono::seconds(60));
  shared.push_watch_key(host::WatchKey::pause);
  show.join();
  EXPECT_FALSE(shared.paused.load());

  ASSERT_TRUE(opened);
  EXPECT_LT(std::abs(resumed_off_by), pc::kMilli) << "the device was let go before the clock took up";
  ASSERT_EQ(taken.size(), 5u);
  for (std::size_t i = 0; i < taken.size(); ++i) {
    SCOPED_TRACE(taken[i].value);
    EXPECT_GE(taken[i].acted, taken[i].heard);
    EXPECT_LE(taken[i].acted - taken[i].heard, kFrame);
    // The music went on from where it stood: the marks keep their spacing across the pause.
    if (i > 0) {
      EXPECT_NEAR(static_cast<double>(taken[i].heard - taken[i - 1].heard), 0.96e9, 2.0 * kBuffer);
    }
  }
}

}  // namespace
