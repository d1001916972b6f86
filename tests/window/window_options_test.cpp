// tonvex's command line: the options it takes, the mistakes it names, and the setup menu's answers as the
// kit receives them.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "host/window/scancodes.h"
#include "host/window/window_options.h"
#include "support/temp_dir.h"

#include <fstream>

namespace {

using host::CommandLine;
using host::WindowOptions;

// Stands for a menu that could be shown. The tests only look at whether the pointer to it is still
// set afterwards, so the answer it would give does not matter.
struct NoScreen : kit::MenuScreen {
  int ask(const kit::MenuQuestion&) override { return -1; }
};

// The size 960x720 and the rate 44100 pinned here are also the expected values in the settings
// file table below for rows that set neither, so a changed default has to be changed in both
// places.
TEST(WindowArguments, NoArgumentsIsTheShowAsItWas) {
  WindowOptions o;
  ASSERT_EQ(host::parse_window_args({}, o).outcome, CommandLine::run);
  EXPECT_TRUE(o.data_folder.empty());
  EXPECT_FALSE(o.fullscreen);
  EXPECT_EQ(o.window_size, (host::ImageSize{960, 720}));
  EXPECT_FALSE(o.menu_answered);  // the menu at every start
  EXPECT_FALSE(o.list_sound);
  EXPECT_EQ(o.sound_format.rate, 44100);
}

// Besides the field an option sets, most rows pin whether it counts as an answer to the setup
// menu: the sound device, rate, bits and channels do, while the data folder, fullscreen and the
// device list do not. Values are given both as a separate argument and after an equals sign.
TEST(WindowArguments, EachOptionLandsInItsPlace) {
  const struct {
    std::vector<std::string> args;
    // A predicate, because each row looks at different fields. It fails as a whole, and the trace
    // below then tells which arguments were being parsed.
    std::function<bool(const WindowOptions&)> holds;
  } cases[] = {
      {{"--data", "/d"}, [](const WindowOptions& o) { return o.data_folder == "/d" && !o.menu_answered; }},
      {{"--fullscreen"}, [](const WindowOptions& o) { return o.fullscreen && !o.menu_answered; }},
      {{"--window=640x480"}, [](const WindowOptions& o) { return o.window_size == host::ImageSize{640, 480}; }},
      {{"--sound", "none"}, [](const WindowOptions& o) { return o.sound == "none" && o.menu_answered; }},
      {{"--sound", "USB Audio"}, [](const WindowOptions& o) { return o.sound == "USB Audio" && o.menu_answered; }},
      {{"--rate", "22050"}, [](const WindowOptions& o) { return o.sound_format.rate == 22050 && o.menu_answered; }},
      {{"--bits", "8"}, [](const WindowOptions& o) { return !o.sound_format.sixteen_bit && o.menu_answered; }},
      {{"--channels", "1"}, [](const WindowOptions& o) { return !o.sound_format.stereo && o.menu_answered; }},
      {{"--list-sound"}, [](const WindowOptions& o) { return o.list_sound && !o.menu_answered; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    // Fresh for each row, so that a value left by an earlier one cannot make a later one pass.
    WindowOptions o;
    const CommandLine line = host::parse_window_args(c.args, o);
    ASSERT_EQ(line.outcome, CommandLine::run) << line.error;
    EXPECT_TRUE(c.holds(o));
  }
}

// The messages are compared whole, quotes included. The rows go through an unknown option, a
// missing value, malformed, empty and out-of-range values, a value given to a plain switch, and a
// stray word. A size of the right shape is still refused when a side is zero, as in 0x10.
TEST(WindowArguments, MistakesAreNamed) {
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"--data"}, "--data needs a value"},
      {{"--window", "big"}, "--window: not a size WxH: \"big\""},
      {{"--window", "0x10"}, "--window: not a size WxH: \"0x10\""},
      {{"--sound="}, "--sound: not a device: \"\""},
      {{"--rate", "96000"}, "--rate: the rate must be 8000 to 48000: \"96000\""},
      {{"--bits", "24"}, "--bits: the sample size must be 8 or 16: \"24\""},
      {{"--channels", "6"}, "--channels: the channels must be 1 or 2: \"6\""},
      {{"--fullscreen=yes"}, "--fullscreen takes no value"},
      {{"tonvex.xm"}, "unexpected argument \"tonvex.xm\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    WindowOptions o;
    const CommandLine line = host::parse_window_args(c.args, o);
    EXPECT_EQ(line.outcome, CommandLine::mistake);
    EXPECT_EQ(line.error, c.error);
  }
}

TEST(WindowArguments, TheHelpSaysOptionsKeysAndFiles) {
  WindowOptions o;
  // The help is built from this same table, so an option added to it is checked here without
  // touching the test. The texts in the second loop are not taken from the table and have to be
  // kept up by hand.
  const auto table = host::window_option_table(o);
  const std::string help = host::help_text(host::kWindowHelp, table);
  for (const auto& option : table) EXPECT_NE(help.find(std::string("--") + option.name), std::string::npos) << option.name;
  for (const char* text : {"Keys:", "Esc", "Alt+Enter", "F12", "Files:", "Pictures/Tonvex", "--version"})
    EXPECT_NE(help.find(text), std::string::npos) << text;
}

// A start's options from the user's settings file and the command line: the file only when it is
// there, the command line over it, and a mistake in it named with its file and line.
TEST(WindowSettingsFile, IsReadWhenThereAndTheCommandLineComesOverIt) {
  testing_support::TempDir dir;
  // The first path is where the user's own file is looked for once XDG_CONFIG_HOME names the
  // temporary folder. The second is reached only through --config, and then it replaces the user's
  // file instead of adding to it: that row expects 44100 although the user's file says 22050.
  const std::string mine = dir.file("tonvex/tonvex.conf"), other = dir.file("other.conf");
  // The folder is made first because an ofstream does not create one. The stream is a temporary,
  // so the file is flushed and closed before the lambda returns.
  auto write = [](const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
  };
  // Every other variable reads as unset, so the settings of whoever runs the test cannot leak in
  // through this lookup.
  auto getenv = [&dir](const char* name) -> const char* {
    return std::string(name) == "XDG_CONFIG_HOME" ? dir.path().c_str() : nullptr;
  };
  write(other, "window = 640x480\n");
  const struct {
    const char* file;  // the user's own; null: none
    std::vector<std::string> args;
    CommandLine::Outcome outcome;
    std::string sound, error;
    // The rate, like the window and the sound, is compared only in rows whose outcome is run; in
    // the others it just fills the column.
    int rate;
    host::ImageSize window;
  } cases[] = {
      {nullptr, {}, CommandLine::run, "", "", 44100, {960, 720}},
      {"# nothing yet\n", {}, CommandLine::run, "", "", 44100, {960, 720}},
      {"sound = default\nrate = 22050\nfullscreen\n", {}, CommandLine::run, "default", "", 22050, {960, 720}},
      {"sound = default\nrate = 22050\n", {"--rate", "8000"}, CommandLine::run, "default", "", 8000, {960, 720}},
      {"rate = 22050\n", {"--config", other}, CommandLine::run, "", "", 44100, {640, 480}},
      {nullptr, {"--config", dir.file("none.conf")}, CommandLine::mistake, "",
       dir.file("none.conf") + ": No such file or directory", 44100, {960, 720}},
      {"sound = default\nrate = 5\n", {}, CommandLine::mistake, "",
       mine + ":2: rate: the rate must be 8000 to 48000: \"5\"", 44100, {960, 720}},
      {"loudness = 11\n", {}, CommandLine::mistake, "", mine + ":1: unknown key \"loudness\"", 44100, {960, 720}},
      {"loudness = 11\n", {"--help"}, CommandLine::help, "", "", 44100, {960, 720}},  // the file is not read
      {"loudness = 11\n", {"--bogus"}, CommandLine::mistake, "", "unknown option --bogus", 44100, {960, 720}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file ? c.file : "(no file)") + " " + testing::PrintToString(c.args));
    // Clears what the row before wrote, so that a null file really means none. Removing a file
    // that does not exist is no error, which the first row relies on.
    std::filesystem::remove(mine);
    if (c.file) write(mine, c.file);
    WindowOptions o;
    const CommandLine line = host::read_window_options(c.args, o, getenv);
    EXPECT_EQ(line.outcome, c.outcome);
    EXPECT_EQ(line.error, c.error);
    if (c.outcome != CommandLine::run) continue;
    EXPECT_EQ(o.sound, c.sound);
    // Worked out from the row instead of having its own column: a sound or a rate other than 44100
    // means the menu was answered. The --config row has neither, so false is expected. A row that
    // set the rate to 44100 explicitly could not be told from one that left it alone.
    EXPECT_EQ(o.menu_answered, !c.sound.empty() || c.rate != 44100);
    EXPECT_EQ(o.sound_format.rate, c.rate);
    EXPECT_EQ(o.window_size, c.window);
  }
}

// The kit's configuration after the command line's answers, on a host with two devices or none.
TEST(WindowMenuAnswers, ReachTheKitAsTheMenusWould) {
  // The position in this list is the number expected in chosen_device: 0 for the first, which is
  // also the default, and 1 for "USB Audio".
  const std::vector<std::string> two = {"System audio output device", "USB Audio"};
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> devices;
    bool menu;
    // No value leaves the choice to the menu, -1 is silence, and 0 or more is a position in the
    // device list.
    std::optional<int> device;
    bool fallback;
  } cases[] = {
      {{}, two, true, std::nullopt, true},
      {{"--data", "d"}, two, true, std::nullopt, true},
      {{"--sound", "none"}, two, false, -1, true},
      // The default, asked for or not, falls back to silence when it cannot open, listed or not.
      {{"--sound", "default"}, two, false, 0, true},
      {{"--sound", "default"}, {}, false, 0, true},
      // A device named must open, even when it is the system's default.
      {{"--sound", "USB Audio"}, two, false, 1, false},
      {{"--sound", "System audio output device"}, two, false, 0, false},
      // A format alone: no menu, and the default device as without a terminal.
      {{"--rate", "8000"}, two, false, 0, true},
      {{"--rate", "8000"}, {}, false, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args) + " on " + std::to_string(c.devices.size()) + " devices");
    WindowOptions o;
    ASSERT_EQ(host::parse_window_args(c.args, o).outcome, CommandLine::run);
    kit::Config config;
    config.devices = c.devices;
    // Set in every row, so that a null pointer afterwards shows that the options took the menu
    // away.
    config.menu_screen = std::make_shared<NoScreen>();
    std::string error;
    ASSERT_TRUE(host::answer_menu_from_options(o, config, error)) << error;
    EXPECT_EQ(config.menu_screen != nullptr, c.menu);
    EXPECT_EQ(config.chosen_device, c.device);
    EXPECT_EQ(config.fallback_to_silence, c.fallback);
    // With the menu kept, the rate is not checked. Without it these defaults have to carry the
    // answer, 8000 in the --rate rows and the usual 44100 where only --sound was given.
    if (!c.menu) {
      EXPECT_EQ(config.defaults.rate, o.sound_format.rate);
    }
  }
}

// Parsing accepts any device name, since it has no list to compare with. The name is looked up
// only when the options meet the kit's devices, so the mistake comes from the second call.
TEST(WindowMenuAnswers, ADeviceThatIsNotThereIsAMistake) {
  WindowOptions o;
  ASSERT_EQ(host::parse_window_args({"--sound", "Speakers"}, o).outcome, CommandLine::run);
  kit::Config config;
  config.devices = {"System audio output device"};
  std::string error;
  EXPECT_FALSE(host::answer_menu_from_options(o, config, error));
  EXPECT_EQ(error, "no sound device \"Speakers\" (tonvex --list-sound lists them)");
}

// Started without a terminal (from the desktop's menu) and without options: the default device, tried
// even where SDL lists none, and silence with a line when it cannot open, as with --sound default.
TEST(WindowMenuAnswers, WithoutATerminalTheDefaultIsTriedAsSoundDefaultIs) {
  for (const std::vector<std::string>& devices : {std::vector<std::string>{}, std::vector<std::string>{"Built-in"}}) {
    SCOPED_TRACE(devices.size());
    WindowOptions o;
    ASSERT_EQ(host::parse_window_args({}, o).outcome, CommandLine::run);
    // No menu screen is set, and that is what stands for the missing terminal. With a screen, the
    // same empty options leave the device unchosen, as the first row of the table above shows.
    // Here 0 is expected even for an empty list, so it means the default and not an entry known to
    // exist.
    kit::Config config;
    config.devices = devices;
    std::string error;
    ASSERT_TRUE(host::answer_menu_from_options(o, config, error)) << error;
    EXPECT_EQ(config.chosen_device, 0);
    EXPECT_TRUE(config.fallback_to_silence);
  }
}

// With no devices only silence is offered, without "default". A lone "System audio output device"
// is covered by "default" and not repeated by name, whereas "Built-in" appears both as the default
// and under its own name.
TEST(WindowSoundList, NamesWhatSoundTakes) {
  EXPECT_EQ(host::sound_choices({}), "none\n");
  EXPECT_EQ(host::sound_choices({"System audio output device"}), "default\nnone\n");
  EXPECT_EQ(host::sound_choices({"Built-in", "USB Audio", "HDMI"}), "default\nBuilt-in\nUSB Audio\nHDMI\nnone\n");
}

}  // namespace

namespace {

// A result of none means that the window does not claim the key, as with Esc, F10 and a plain
// Return. Return needs either Alt to count, while Shift makes no difference to F12.
TEST(WindowKeys, TheWindowsOwnKeysAreKeptFromTheShow) {
  const struct {
    SDL_Scancode code;
    Uint16 mod;
    host::WindowKey key;
  } cases[] = {
      {SDL_SCANCODE_RETURN, KMOD_LALT, host::WindowKey::fullscreen},
      {SDL_SCANCODE_RETURN, KMOD_RALT, host::WindowKey::fullscreen},
      {SDL_SCANCODE_RETURN, KMOD_NONE, host::WindowKey::none},
      {SDL_SCANCODE_F11, KMOD_NONE, host::WindowKey::fullscreen},
      {SDL_SCANCODE_F12, KMOD_NONE, host::WindowKey::screenshot},
      {SDL_SCANCODE_F12, KMOD_LSHIFT, host::WindowKey::screenshot},
      {SDL_SCANCODE_PRINTSCREEN, KMOD_NONE, host::WindowKey::screenshot},
      {SDL_SCANCODE_ESCAPE, KMOD_NONE, host::WindowKey::none},
      {SDL_SCANCODE_F10, KMOD_NONE, host::WindowKey::none},
  };
  for (const auto& c : cases) {
    // Zeroed, with only the scancode and the modifiers filled in, so the expected results have to
    // follow from those two and not from the layout-dependent key symbol.
    SDL_Keysym key{};
    key.scancode = c.code;
    key.mod = c.mod;
    EXPECT_EQ(host::window_key(key), c.key) << SDL_GetScancodeName(c.code) << " mod " << c.mod;
  }
}

}  // namespace
