// A run on its way to a seek: the player goes unheard on the emulated clock, its marks heard at the very
// times "No Sound" (and so the recorder) gives them; once the host says the moment has come, the device
// takes the player from where it stands, heard again, and the marks come through the device.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "fake_device.h"
#include "kit/catch_up_output.h"
#include "state/show.h"
#include "support/show_fixture.h"

namespace {

std::vector<pc::Nanos> heard_without_sound(int marks) {
  testing_support::ShowRig rig({1, 2, 3, 4}, 4);
  std::vector<pc::Nanos> heard;
  rig.options.kit_config.mark_sink = [&](std::int32_t, pc::Nanos t) { heard.push_back(t); };
  rig.start();
  for (int m = 1; m <= marks; ++m) EXPECT_TRUE(show::music_wait(m));
  return heard;
}

TEST(CatchUp, MarksFallAsWithoutSoundThenTheDevicePlaysOnFromThere) {
  const std::vector<pc::Nanos> reference = heard_without_sound(2);
  ASSERT_EQ(reference.size(), 2u);

  sound_test::FakeDevice device;
  std::atomic<bool> catching_up{true};
  testing_support::ShowRig rig({1, 2, 3, 4}, 4);
  rig.options.kit_config = sound_test::fake_device_config(device, {0, sound_test::rate_index(44100), sound_test::mode_index(true, true)});
  rig.options.kit_config.menu_screen = nullptr;
  rig.options.kit_config.chosen_device = 0;
  auto open = rig.options.kit_config.open_device;
  rig.options.kit_config.open_device = [&](const kit::Settings& s, std::string& reason) -> std::unique_ptr<kit::Output> {
    return std::make_unique<kit::CatchUpOutput>(open(s, reason), catching_up);
  };
  std::vector<pc::Nanos> heard;
  rig.options.kit_config.mark_sink = [&](std::int32_t, pc::Nanos t) { heard.push_back(t); };
  rig.start();
  ASSERT_NE(device.output, nullptr);
  std::vector<std::uint8_t> buffer(1024 * 4);
  // On the way: the device is not played (nothing of the player reaches it), the marks are No Sound's.
  device.output->fill(buffer.data(), buffer.size(), rig.machine.now());
  EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](std::uint8_t b) { return b == 0; }));
  for (int m = 1; m <= 2; ++m) ASSERT_TRUE(show::music_wait(m));
  EXPECT_EQ(heard, reference);

  // The moment has come: the device gets the player, heard (not muted), from the next tick on.
  catching_up.store(false);
  show::music_poll();
  const pc::Nanos handed_over = rig.machine.now();
  // A second of the device's callbacks, which mix the next mark too.
  bool sound = false;
  for (int k = 0; k < 44; ++k) {
    device.output->fill(buffer.data(), buffer.size(), handed_over + k * device.output->latency());
    sound = sound || std::any_of(buffer.begin(), buffer.end(), [](std::uint8_t b) { return b != 0; });
  }
  EXPECT_TRUE(sound) << "the device plays silence: the player is still muted";
  ASSERT_TRUE(show::music_wait(3));
  ASSERT_EQ(heard.size(), 3u);
  EXPECT_GE(heard[2], handed_over + device.output->latency()) << "mark 3 did not come through the device";
}

}  // namespace
