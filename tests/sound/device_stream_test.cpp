// What a sound device receives: the player's sound at the chosen rate and format, tick after tick without
// a gap or a repeat however the device's buffers cut across the ticks, and once play has stopped a
// millisecond's ramp from the last frame down to silence, then silence.
#include <gtest/gtest.h>

#include "fake_device.h"
#include "fixtures/fixtures.h"
#include "state/show.h"
#include "support/show_fixture.h"
#include "support/stop_ramp_check.h"

namespace {

using sound_test::FakeDevice;

struct StreamCase {
  const char* name;
  int rate;
  bool sixteen_bit;
  bool stereo;
  std::size_t buffer_frames;
};

void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

class DeviceStream : public testing::TestWithParam<StreamCase> {};

TEST_P(DeviceStream, IsThePlayersSoundUnbrokenThenARampToSilence) {
  const StreamCase& c = GetParam();
  const xm::Module module = fixtures::marks_module({1, 2, 3}, 1);
  FakeDevice device;
  device.buffer_frames = c.buffer_frames;
  testing_support::ShowRig rig(module);
  rig.options.kit_config = sound_test::fake_device_config(
      device, {0, sound_test::rate_index(c.rate), sound_test::mode_index(c.sixteen_bit, c.stereo)});
  rig.start();
  ASSERT_NE(device.output, nullptr);

  const std::size_t frame_bytes = static_cast<std::size_t>((c.sixteen_bit ? 2 : 1) * (c.stereo ? 2 : 1));
  const std::size_t span = static_cast<std::size_t>(c.rate) / 2 * frame_bytes;  // half a second
  std::vector<std::uint8_t> heard, buffer(c.buffer_frames * frame_bytes);
  for (pc::Nanos t = rig.machine.now(); heard.size() < span; t += pc::kMilli) {
    device.output->fill(buffer.data(), buffer.size(), t);
    heard.insert(heard.end(), buffer.begin(), buffer.end());
  }
  // Everything the device got up to the stop; the ramp starts from its last frame.
  const std::vector<std::uint8_t> played = heard;
  heard.resize(span);
  const auto expected = sound_test::reference_render(module, c.rate, c.sixteen_bit, c.stereo, span);
  EXPECT_TRUE(std::equal(heard.begin(), heard.end(), expected.begin())) << "the device's sound differs from libxmp's";

  kit::stop_module(show::music_module);
  EXPECT_FALSE(device.output->ramped());
  std::vector<std::uint8_t> after;
  while (after.size() < (static_cast<std::size_t>(c.rate) / 1000 + 64) * frame_bytes) {
    device.output->fill(buffer.data(), buffer.size(), rig.machine.now());
    after.insert(after.end(), buffer.begin(), buffer.end());
  }
  EXPECT_TRUE(device.output->ramped());
  testing_support::expect_stop_ramp(played, after, c.rate, c.sixteen_bit, c.stereo);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, DeviceStream,
    testing::Values(StreamCase{"s16_stereo_44100_one_frame_buffers", 44100, true, true, 1},
                    StreamCase{"s16_stereo_44100_buffer_1000", 44100, true, true, 1000},
                    StreamCase{"u8_mono_22050_buffer_333", 22050, false, false, 333},
                    StreamCase{"u8_stereo_8000_buffer_4096", 8000, false, true, 4096},
                    StreamCase{"s16_mono_48000_buffer_882", 48000, true, false, 882}),
    [](const testing::TestParamInfo<StreamCase>& p) { return std::string(p.param.name); });

}  // namespace
