// When the show stops the music, "No Sound" hands its sink (the recorder's sound file) the same ramp to
// silence that a device plays, in every output format, so a recording ends without a click either.
#include <gtest/gtest.h>

#include "kit/kit.h"
#include "state/show.h"
#include "support/show_fixture.h"
#include "support/stop_ramp_check.h"

namespace {

struct Format {
  const char* name;
  int rate;
  bool sixteen_bit, stereo;
};

class NoSoundStop : public testing::TestWithParam<Format> {};

TEST_P(NoSoundStop, EndsTheRecordedSoundWithARampToSilence) {
  const Format& f = GetParam();
  testing_support::ShowRig rig({1, 2, 3}, 4);
  std::vector<std::uint8_t> sound;
  rig.options.kit_config.defaults.rate = f.rate;
  rig.options.kit_config.defaults.sixteen_bit = f.sixteen_bit;
  rig.options.kit_config.defaults.stereo = f.stereo;
  rig.options.kit_config.sample_sink = [&](const void* data, std::size_t bytes) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    sound.insert(sound.end(), p, p + bytes);
  };
  rig.start();
  // Into the fixture's square wave, which sounds from its first row on.
  show::music_wait_without_abort(2);
  const std::vector<std::uint8_t> before = sound;
  show::music_stop();
  ASSERT_GT(sound.size(), before.size()) << "nothing came after the last tick";
  const std::vector<std::uint8_t> after(sound.begin() + static_cast<std::ptrdiff_t>(before.size()), sound.end());
  testing_support::expect_stop_ramp(before, after, f.rate, f.sixteen_bit, f.stereo);
  EXPECT_EQ(after.size(), static_cast<std::size_t>(f.rate / 1000 * (f.sixteen_bit ? 2 : 1) * (f.stereo ? 2 : 1)));
}

INSTANTIATE_TEST_SUITE_P(Formats, NoSoundStop,
                         testing::Values(Format{"s16_stereo_44100", 44100, true, true},
                                         Format{"u8_mono_22050", 22050, false, false},
                                         Format{"u8_stereo_8000", 8000, false, true},
                                         Format{"s16_mono_48000", 48000, true, false}),
                         [](const testing::TestParamInfo<Format>& p) { return std::string(p.param.name); });

}  // namespace
