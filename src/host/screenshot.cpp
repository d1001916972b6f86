/*
 * Works out where screenshots go and writes one frame there as one or two PNG files.
 * screenshot_folder takes the first source that names a folder, handing the text of the user's
 * settings file to pictures_dir_from_user_dirs. write_screenshot makes its folder, finds a name
 * free for both sizes, converts the frame to RGB once and passes it, scaled where needed, to
 * write_png. The environment lookup and the time come in as arguments, and nothing is kept between
 * calls.
 */
#include "host/screenshot.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "host/png.h"

namespace host {
namespace {

// A file that cannot be opened gives an empty string, in which the parser finds no entry, so the
// caller falls back to its default.
std::string read_text(const std::string& path) {
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// "tonvex-20261230-093005": the local time of the key press.
std::string stem_at(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[64];
  std::strftime(text, sizeof text, "tonvex-%Y%m%d-%H%M%S", &local);
  return text;
}

std::string size_text(ImageSize size) { return std::to_string(size.width) + "x" + std::to_string(size.height); }

}  // namespace

std::optional<std::string> pictures_dir_from_user_dirs(const std::string& text, const std::string& home) {
  std::istringstream lines(text);
  std::string line;
  std::optional<std::string> found;
  while (std::getline(lines, line)) {
    const std::string key = "XDG_PICTURES_DIR=\"";
    const auto start = line.find_first_not_of(" \t");
    // The key must be the first thing on the line after blanks, so an entry commented out with #
    // is passed over.
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
    const auto open = start + key.size();
    const auto close = line.find('"', open);
    if (close == std::string::npos) continue;
    std::string value = line.substr(open, close - open);
    // With home /home/u, "$HOME/Bilder/" becomes /home/u/Bilder once the trailing slash is
    // dropped.
    if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
    else if (value.empty() || value[0] != '/') continue;  // the format allows only these two forms
    while (value.size() > 1 && value.back() == '/') value.pop_back();
    std::string home_trimmed = home;
    while (home_trimmed.size() > 1 && home_trimmed.back() == '/') home_trimmed.pop_back();
    // Both sides are trimmed first, so "$HOME/" still matches the home folder. A match also clears
    // a folder found on an earlier line.
    found = value == home_trimmed ? std::nullopt : std::optional<std::string>(value);  // the last line counts
  }
  return found;
}

std::string screenshot_folder(const std::function<const char*(const char*)>& getenv) {
  const char* home_env = getenv("HOME");
  // A variable that is set but empty counts as unset, here and in the lookups below.
  const std::string home = home_env && *home_env ? home_env : ".";
  std::string pictures;
  if (const char* dir = getenv("XDG_PICTURES_DIR"); dir && *dir) {
    pictures = dir;
  } else {
    const char* config = getenv("XDG_CONFIG_HOME");
    const std::string user_dirs = (config && *config ? std::string(config) : home + "/.config") + "/user-dirs.dirs";
    pictures = pictures_dir_from_user_dirs(read_text(user_dirs), home).value_or(home + "/Pictures");
  }
  return pictures + "/Tonvex";
}

std::vector<std::string> write_screenshot(const pc::DisplayedFrame& frame, ImageSize shown, const std::string& folder,
                                          std::time_t when, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    error = folder + ": " + ec.message();
    return {};
  }
  const ImageSize native{pc::kScreenWidth, pc::kScreenHeight};
  std::vector<ImageSize> sizes{native};
  // A width or height of 0 leaves only the native picture, and an equal size is not written twice.
  if (shown.width > 0 && shown.height > 0 && !(shown == native)) sizes.push_back(shown);
  // One suffix for the pair, so that the two pictures of one press carry the same name.
  const std::string stem = stem_at(when);
  std::string suffix;
  // The first pass tries the bare name; if either size exists, the next tries -2 for both.
  for (int n = 2;; ++n) {
    bool taken = false;
    for (ImageSize s : sizes)
      taken = taken || std::filesystem::exists(folder + "/" + stem + suffix + "-" + size_text(s) + ".png", ec);
    if (!taken) break;
    suffix = "-" + std::to_string(n);
  }
  const std::vector<std::uint8_t> rgb = frame_to_rgb(frame);
  std::vector<std::string> written;
  for (ImageSize s : sizes) {
    const std::string path = folder + "/" + stem + suffix + "-" + size_text(s) + ".png";
    if (!write_png(path, s == native ? rgb : scale_sharp(rgb, s), s, error)) return {};
    written.push_back(path);
  }
  return written;
}

}  // namespace host
