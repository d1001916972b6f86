// The sound card question offers the devices that exist now: SDL's list, the system's default first, and
// "No Sound". Where SDL has no device (its audio does not start), "No Sound" alone, already chosen, so
// that Enter plays silently instead of failing to open a device that is not there.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <memory>

#include "host/sound/sdl_audio_output.h"
#include "kit/kit.h"
#include "sound_support.h"

namespace {

struct DriverCase {
  const char* driver;
  std::vector<std::string> entries;  // of the sound card question
  int preselected;
  int device_after_enter;  // the kit's device once Enter answered the card question (then Esc)
};
void PrintTo(const DriverCase& c, std::ostream* os) { *os << c.driver; }

class MenuDevices : public testing::TestWithParam<DriverCase> {
 protected:
  void SetUp() override { setenv("SDL_AUDIODRIVER", GetParam().driver, 1); }
  void TearDown() override {
    kit::reset();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
};

TEST_P(MenuDevices, TheCardQuestionListsWhatExists) {
  const DriverCase& c = GetParam();
  kit::Config config;
  config.devices = host::sdl_audio_devices();
  auto screen = std::make_shared<sound_test::ScriptedScreen>(std::vector<int>{c.preselected, -1});
  config.menu_screen = screen;
  kit::reset(config);
  kit::set_defaults();
  kit::setup_menu();
  ASSERT_FALSE(screen->questions.empty());
  const kit::MenuQuestion& card = screen->questions[0];
  EXPECT_EQ(card.title, "Select Sound Card");
  EXPECT_EQ(card.entries, c.entries);
  EXPECT_EQ(card.selected, c.preselected);
  EXPECT_EQ(kit::settings().device, c.device_after_enter);
}

INSTANTIATE_TEST_SUITE_P(
    Drivers, MenuDevices,
    testing::Values(DriverCase{"dummy", {host::kSystemDefaultDevice, "No Sound"}, 0, 0},
                    DriverCase{"disk", {host::kSystemDefaultDevice, "No Sound"}, 0, 0},
                    // A driver SDL does not have: its audio does not start, and nothing can be opened.
                    DriverCase{"no-such-driver", {"No Sound"}, 0, -1}),
    [](const testing::TestParamInfo<DriverCase>& p) {
      std::string name = p.param.driver;
      for (char& ch : name)
        if (ch == '-') ch = '_';
      return name;
    });

}  // namespace
