// When a mark takes effect with a sound device: the tick that carries it is mixed in a callback, waits
// behind the device's buffer, and is heard after the frames before it in its own buffer. The show must see
// the mark then, not when it was mixed.
#include <gtest/gtest.h>

#include "fake_device.h"
#include "state/show.h"
#include "support/show_fixture.h"

namespace {

using sound_test::FakeDevice;

struct HeardCase {
  const char* name;
  int rate;
  std::size_t buffer_frames;
  std::size_t late_from = ~std::size_t{0};  // callbacks from this one on come late (an underrun) ...
  pc::Nanos late_by = 0;                     // ... by this much
};

void PrintTo(const HeardCase& c, std::ostream* os) { *os << c.name; }

class HeardTime : public testing::TestWithParam<HeardCase> {};

TEST_P(HeardTime, MarkIsReportedWhenItsTickReachesTheSpeaker) {
  const HeardCase& c = GetParam();
  FakeDevice device;
  device.buffer_frames = c.buffer_frames;
  testing_support::ShowRig rig({1, 2, 3}, 1);  // marks on rows 0, 1 and 2
  rig.options.kit_config =
      sound_test::fake_device_config(device, {0, sound_test::rate_index(c.rate), sound_test::mode_index(true, true)});
  rig.start();
  ASSERT_NE(device.output, nullptr);

  // The fake device clock: one callback every buffer's worth of time from the start of play, each asking
  // for a whole buffer; from late_from on every callback comes late_by later than it should.
  const pc::Nanos t0 = rig.machine.now();
  auto callback_time = [&](std::size_t k) {
    return t0 + static_cast<pc::Nanos>(k * c.buffer_frames) * pc::kSecond / c.rate + (k >= c.late_from ? c.late_by : 0);
  };
  const std::size_t tick_frames = static_cast<std::size_t>(c.rate) / 50;  // speed 6 at 125 BPM: 2.5 / 125 s
  const std::size_t last_mark_frame = 2 * 6 * tick_frames;
  std::vector<std::uint8_t> buffer(c.buffer_frames * 4);
  // The device fills ahead of what is heard: every mark is mixed before the show looks for any.
  for (std::size_t k = 0; k * c.buffer_frames <= last_mark_frame; ++k)
    device.output->fill(buffer.data(), buffer.size(), callback_time(k));

  const pc::Nanos buffering = static_cast<pc::Nanos>(c.buffer_frames) * pc::kSecond / c.rate;
  for (int row = 0; row < 3; ++row) {
    const std::size_t frame = static_cast<std::size_t>(row) * 6 * tick_frames;
    const std::size_t k = frame / c.buffer_frames;  // the callback that mixed the row's first tick
    const pc::Nanos heard = callback_time(k) + buffering +
                            static_cast<pc::Nanos>(frame - k * c.buffer_frames) * pc::kSecond / c.rate;
    ASSERT_TRUE(show::music_wait(row + 1)) << "mark " << row + 1;
    EXPECT_GE(rig.machine.now(), heard) << "mark " << row + 1 << " taken before it was heard";
    EXPECT_LT(rig.machine.now(), heard + 20 * pc::kMicro) << "mark " << row + 1 << " taken late";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Devices, HeardTime,
    testing::Values(HeardCase{"buffer_1024_at_44100", 44100, 1024}, HeardCase{"buffer_4096_at_44100", 44100, 4096},
                    HeardCase{"buffer_256_at_8000", 8000, 256}, HeardCase{"odd_buffer_333_at_22050", 22050, 333},
                    HeardCase{"underrun_after_the_first_mark", 44100, 1024, 3, 30 * pc::kMilli}),
    [](const testing::TestParamInfo<HeardCase>& p) { return std::string(p.param.name); });

}  // namespace
