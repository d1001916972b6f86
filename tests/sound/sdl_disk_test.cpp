// The window host's sound card, on SDL's disk driver (no sound card needed): the device opens at the rate
// and format chosen in the menu, and what it writes is the module's sound as libxmp renders it at those
// settings. A device that cannot be opened gives SDL's reason.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <SDL2/SDL.h>

#include "fixtures/fixtures.h"
#include "host/sound/sdl_audio_output.h"
#include "sound_support.h"
#include "state/show.h"
#include "support/show_fixture.h"

namespace {

struct DiskCase {
  const char* name;
  int rate;
  bool sixteen_bit;
  bool stereo;
};
void PrintTo(const DiskCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::uint8_t> read_all(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

class SdlDisk : public testing::TestWithParam<DiskCase> {
 protected:
  static void SetUpTestSuite() {
    // SDL reads its driver when its audio starts: once, for the whole suite.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    devices_ = host::sdl_audio_devices();
  }
  static void TearDownTestSuite() { SDL_QuitSubSystem(SDL_INIT_AUDIO); }
  kit::Config config(std::vector<int> answers) {
    kit::Config c;
    c.devices = devices_;
    c.menu_screen = std::make_shared<sound_test::ScriptedScreen>(std::move(answers));
    c.open_device = [this](const kit::Settings& s, std::string& reason) {
      auto out = host::open_sdl_audio(s, timebase_, reason);
      opened_ = dynamic_cast<host::SdlAudioOutput*>(out.get());
      if (opened_) obtained_ = opened_->obtained();
      return out;
    };
    return c;
  }
  static std::vector<std::string> devices_;
  host::Timebase timebase_;
  host::SdlAudioOutput* opened_ = nullptr;
  SDL_AudioSpec obtained_{};
};
std::vector<std::string> SdlDisk::devices_;

TEST_P(SdlDisk, WritesTheModulesSoundAtTheChosenSettings) {
  const DiskCase& c = GetParam();
  const xm::Module module = fixtures::marks_module({1, 2, 3}, 1);
  testing_support::ShowRig rig(module);
  const std::string file = rig.dir.file("device.raw");
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  rig.options.kit_config =
      config({0, sound_test::rate_index(c.rate), sound_test::mode_index(c.sixteen_bit, c.stereo)});
  rig.start();
  ASSERT_TRUE(rig.err.empty()) << rig.err;
  ASSERT_NE(opened_, nullptr);
  EXPECT_EQ(obtained_.freq, c.rate);
  EXPECT_EQ(obtained_.format, c.sixteen_bit ? AUDIO_S16SYS : AUDIO_U8);
  EXPECT_EQ(obtained_.channels, c.stereo ? 2 : 1);

  // A quarter of a second of sound, after whatever silence the device played before play began. The
  // disk driver writes at the device's pace: wait for the file to grow that far.
  const std::size_t frame = static_cast<std::size_t>((c.sixteen_bit ? 2 : 1) * (c.stereo ? 2 : 1));
  const std::size_t span = static_cast<std::size_t>(c.rate) / 4 * frame;
  const std::uint8_t silence = c.sixteen_bit ? 0x00 : 0x80;
  bool grown = false;
  for (int tries = 0; tries < 1000 && !grown; ++tries) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    grown = !ec && size >= 2 * span;
    if (!grown) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(grown) << "the device wrote too little";
  show::music_stop();  // stop, free and close: the device is closed and its file complete

  const auto written = sound_test::without_leading(read_all(file), silence);
  ASSERT_GE(written.size(), span) << "the device wrote mostly silence";
  const auto expected = sound_test::without_leading(
      sound_test::reference_render(module, c.rate, c.sixteen_bit, c.stereo, 2 * span), silence);
  EXPECT_TRUE(std::equal(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(span), expected.begin()))
      << "the device's sound is not libxmp's rendering at " << c.rate << " Hz";
}

INSTANTIATE_TEST_SUITE_P(Settings, SdlDisk,
                         testing::Values(DiskCase{"s16_stereo_44100", 44100, true, true},
                                         DiskCase{"u8_mono_22050", 22050, false, false},
                                         DiskCase{"s16_mono_8000", 8000, true, false},
                                         DiskCase{"u8_stereo_48000", 48000, false, true}),
                         [](const testing::TestParamInfo<DiskCase>& p) { return std::string(p.param.name); });

TEST_F(SdlDisk, DeviceThatCannotBeOpenedGivesSdlsReason) {
  setenv("SDL_DISKAUDIOFILE", "/nonexistent-folder/device.raw", 1);
  std::string reason;
  kit::Settings settings;
  settings.device = 0;
  EXPECT_EQ(host::open_sdl_audio(settings, timebase_, reason), nullptr);
  EXPECT_NE(reason.find("/nonexistent-folder/device.raw"), std::string::npos) << reason;
}

}  // namespace
