// What tonvex is asked on its command line: where the data is, how the window starts, and the setup
// menu's answers (which then skip the menu).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "host/command_line.h"
#include "host/image.h"
#include "host/watch.h"
#include "kit/kit.h"

namespace host {

struct WindowOptions {
  std::string data_folder;  // empty: not named (the current folder, or the installed one)
  bool fullscreen = false;
  ImageSize window_size{960, 720};
  std::string sound;         // "none", "default" or a device's name; empty: not named
  kit::Settings sound_format;  // the rate, sample size and channels
  bool menu_answered = false;  // --sound or a format option was given: no setup menu
  bool list_sound = false;
  // Where the show is first watched from (host/watch.h): --start TIME or --scene N.
  Seek start;
  double volume = 100;  // percent
  std::string config_file;  // --config: read in place of the user's own file
};

CommandLine parse_window_args(const std::vector<std::string>& args, WindowOptions& options);
// The options of a start: the user's configuration file (--config FILE, else user_config_path's, read
// only when it is there), then the command line over it. A mistake in the file names it, its line and
// the key. getenv is the environment's lookup.
CommandLine read_window_options(const std::vector<std::string>& args, WindowOptions& options,
                                const std::function<const char*(const char*)>& getenv);
std::vector<CommandOption> window_option_table(WindowOptions& options);
extern const CommandHelp kWindowHelp;

// Puts the command line's answers to the setup menu into the kit's configuration: no menu, the format,
// and the named device, found in config.devices (a device named on the command line must open, as one
// chosen in the menu). False, with the reason, when no device has that name. Without a menu, the
// system's default is the device, and one that cannot open means silence with a line saying so.
bool answer_menu_from_options(const WindowOptions& options, kit::Config& config, std::string& error);

// The --sound values the devices allow, one a line: "default" (when there is a device), each device by
// its real name (the system's default, listed first, too, where the sound system tells its name), "none".
std::string sound_choices(const std::vector<std::string>& devices);

}  // namespace host
