/*
 * Turns the window program's command line and settings file into one WindowOptions, then carries
 * the sound choices over into the sound kit's configuration. A single option table serves both
 * sources, so a setting is checked by the same function wherever it was written. The command line
 * is parsed before the file, because it may name that file, and again after it, so that its values
 * win. The sound answers come last: they need the filled-in options and a configuration that
 * already holds the device list.
 */
#include "host/window/window_options.h"

#include <algorithm>

#include "host/config_file.h"
#include "host/sound/sdl_audio_output.h"

namespace host {

// Each function in the table writes straight into o, which it holds by reference, so o must
// outlive the table. It returns an empty string when the value is taken and the complaint
// otherwise.
std::vector<CommandOption> window_option_table(WindowOptions& o) {
  std::vector<CommandOption> table = {
      {"data", "DIR",
       "the folder of the show's data (see Files below)",
       [&o](const std::string& v) {
         if (v.empty()) return std::string("an empty name");  // it would silently mean another folder
         o.data_folder = v;
         return std::string();
       }},
      {"fullscreen", nullptr, "start in full screen",
       [&o](const std::string&) {
         o.fullscreen = true;
         return std::string();
       }},
      {"window", "WxH", "the window's size in pixels (default 960x720)",
       [&o](const std::string& v) -> std::string {
         const auto size = parse_size(v);
         if (!size) return "not a size WxH";
         o.window_size = *size;
         return {};
       }},
      {"sound", "none|default|NAME", "no sound, the system's default device or the device of that name",
       [&o](const std::string& v) -> std::string {
         if (v.empty()) return "not a device";
         o.sound = v;
         // Kept apart from the device's name, so that "default" and "none" count as answers too.
         o.menu_answered = true;
         return {};
       }},
  };
  for (CommandOption& option : sound_format_options(o.sound_format, &o.menu_answered))
    table.push_back(std::move(option));
  table.push_back({"start", "TIME", "start the show at this moment (M:SS or seconds), reached at full speed",
                   [&o](const std::string& v) -> std::string {
                     const auto t = parse_start(v);
                     if (!t) return "not a time M:SS or seconds";
                     // Only the time is replaced and a scene given earlier stays, as the scene
                     // option does in turn: the two can be combined in either order.
                     o.start = Seek{*t, o.start.scene};
                     return {};
                   }});
  table.push_back({"scene", "N", "start the show at the start of scene N (1 to 7)",
                   [&o](const std::string& v) -> std::string {
                     // The length is tested before v[0] is read, so an empty value is refused, and
                     // so is "07".
                     if (v.size() != 1 || v[0] < '1' || v[0] > '0' + kScenes) return "the scene must be 1 to 7";
                     o.start = Seek{o.start.time, v[0] - '0'};
                     return {};
                   }});
  table.push_back(volume_option(o.volume, "the sound's level (default 100; + and - step it by 3 dB, M mutes)"));
  table.push_back({"list-sound", nullptr, "list the sound devices (the values of --sound) and exit",
                   [&o](const std::string&) {
                     o.list_sound = true;
                     return std::string();
                   }});
  table.push_back({kConfigOption, "FILE", "the settings file to read in place of yours (see Files below)",
                   [&o](const std::string& v) -> std::string {
                     // An empty name has to be refused here: read_window_options takes an empty
                     // config_file to mean that none was given.
                     if (v.empty()) return "not a file";
                     o.config_file = v;
                     return {};
                   }});
  return table;
}

// The text below is written by hand and not drawn from the table: a changed key, step or default
// has to be changed here as well.
const CommandHelp kWindowHelp = {
    "tonvex",
    "Tonvex: a 1996 real-time demo, seven effect scenes paced by their tracker tune, shown in a window\n"
    "with sound. Started from a terminal without sound options, it first asks for the sound device, the\n"
    "mixing rate and the output mode in the sound kit's setup menu there (arrows, Enter; Esc keeps the\n"
    "settings chosen so far). --sound, --rate, --bits and --channels answer the menu's questions instead:\n"
    "then there is no menu.\n",
    "Keys:\n"
    "  Esc               end the show (the banner is printed on the terminal)\n"
    "  Space, P, Pause   pause the show and its music, and go on\n"
    "  Page Down/Up      jump to the next / previous scene's start\n"
    "  Right/Left arrow  jump 10 s forward / back (a jump runs the show to that moment unheard, exactly)\n"
    "  +, -              the sound 3 dB louder / quieter\n"
    "  M                 sound off or on\n"
    "  Alt+Enter, F11    full screen on or off\n"
    "  F12, Print        screenshot: the displayed frame as PNG, at 320x200 and at the window's 4:3 size\n"
    "  Closing the window, Ctrl-C or SIGTERM end the show like Esc; a second Ctrl-C leaves at once.\n"
    "\n"
    "Files:\n"
    "  The show's data (tonvex.xm, tonvex.001 to tonvex.007) is read from --data DIR, else from the current\n"
    "  folder if it holds it, else from the installed data folder:\n"
    "    @DATADIR@\n"
    "  In the source tree, `make` makes it in build/data.\n"
    "  Screenshots go to $XDG_PICTURES_DIR/Tonvex (else ~/Pictures/Tonvex).\n"
    "  Settings are read from $XDG_CONFIG_HOME/tonvex/tonvex.conf (else ~/.config/tonvex/tonvex.conf), or\n"
    "  --config FILE, when it is there: lines \"key = value\" with the long options' names as keys (an\n"
    "  option without a value: \"fullscreen = yes\"; # begins a comment line), the command line over them;\n"
    "  \"sound = default\" there skips the setup menu as --sound does. Nothing else is read or written.\n"};

CommandLine parse_window_args(const std::vector<std::string>& args, WindowOptions& options) {
  return parse_command_line(args, window_option_table(options));
}

// On a mistake in the first parse or in the file, options is left as the caller passed it.
CommandLine read_window_options(const std::vector<std::string>& args, WindowOptions& options,
                                const std::function<const char*(const char*)>& getenv) {
  // The command line alone first: --help, --version and its mistakes come before any file, and it
  // names the file.
  WindowOptions given;
  const CommandLine line = parse_window_args(args, given);
  if (line.outcome != CommandLine::run) return line;
  const bool named = !given.config_file.empty();
  const std::string path = named ? given.config_file : user_config_path("tonvex", getenv);
  std::string error;
  // No text and no error means there is no file to read. That is a mistake only for a file named
  // on the command line; the user's own may be absent.
  const std::optional<std::string> text = path.empty() ? std::nullopt : read_config_file(path, error);
  if (!error.empty()) return {CommandLine::mistake, error};
  if (!text) {
    if (named) return {CommandLine::mistake, path + ": No such file or directory"};
    options = given;
    return line;
  }
  // Starts from the defaults, not from given: the file goes in first and the arguments over it.
  // With "scene = 3" in the file and --start 1:30 on the command line, the start keeps both.
  WindowOptions merged;
  if (std::string why = apply_config_text(*text, path, window_option_table(merged)); !why.empty())
    return {CommandLine::mistake, why};
  const CommandLine over = parse_window_args(args, merged);
  options = merged;
  return over;
}

// Returns false, with error set, only for a named device that is not in the list. Without an
// answer from the options, a configuration that has a menu screen is left untouched.
bool answer_menu_from_options(const WindowOptions& options, kit::Config& config, std::string& error) {
  if (options.menu_answered) {
    config.menu_screen = nullptr;
    config.defaults = options.sound_format;
    // "none" and "default" are matched before the list is searched, so a device with either name
    // cannot be picked by it.
    if (options.sound == "none") {
      config.chosen_device = -1;
    } else if (!options.sound.empty() && options.sound != "default") {
      // A device named by the user must open, as one chosen in the menu.
      const auto found = std::find(config.devices.begin(), config.devices.end(), options.sound);
      if (found == config.devices.end()) {
        error = "no sound device \"" + options.sound + "\" (tonvex --list-sound lists them)";
        return false;
      }
      // The kit is given the position in config.devices, so the list must not be reordered
      // afterwards.
      config.chosen_device = static_cast<int>(found - config.devices.begin());
      config.fallback_to_silence = false;
    }
  }
  // Without the menu ("default", a format alone, or no terminal) the system's default device is tried even
  // where none is listed: one that cannot open is silence with one line saying so, the same for every way
  // of starting.
  if (!config.menu_screen && !config.chosen_device) config.chosen_device = 0;
  return true;
}

// One name per line, as --sound accepts them. The system's default device, when first in the list,
// appears only as "default": with it and a device A the result is default, A, none. With no
// devices only "none" is left.
std::string sound_choices(const std::vector<std::string>& devices) {
  std::string text;
  if (!devices.empty()) text += "default\n";
  for (std::size_t i = 0; i < devices.size(); ++i)
    if (i > 0 || devices[i] != kSystemDefaultDevice) text += devices[i] + "\n";
  return text + "none\n";
}

}  // namespace host
