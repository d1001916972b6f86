// Screenshots: the displayed frame as PNG pictures, at the show's own 320 x 200 and at the size the
// window shows it, the same pictures the recorder makes of that frame, in the user's pictures folder.
#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/image.h"
#include "pc/machine.h"

namespace host {

// Reads XDG_PICTURES_DIR from a user-dirs.dirs file's text (the form the xdg-user-dirs tools write:
// XDG_PICTURES_DIR="$HOME/Pictures" or an absolute path). None when it is not there, or names the home
// folder itself (which the format uses for "no such folder").
std::optional<std::string> pictures_dir_from_user_dirs(const std::string& text, const std::string& home);

// $XDG_PICTURES_DIR/Tonvex: the variable from the environment, else from
// ${XDG_CONFIG_HOME:-~/.config}/user-dirs.dirs, else ~/Pictures. getenv is the environment's lookup.
std::string screenshot_folder(const std::function<const char*(const char*)>& getenv);

// Writes the frame as tonvex-<date>-<time>-320x200.png and, when the window shows another size,
// -<W>x<H>.png scaled with sharp pixels (the recorder's --scale), into folder, made if missing. A name
// already taken gets -2, -3, ... Returns the files written, or none with the reason.
std::vector<std::string> write_screenshot(const pc::DisplayedFrame& frame, ImageSize shown, const std::string& folder,
                                          std::time_t when, std::string& error);

}  // namespace host
