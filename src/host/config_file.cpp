/*
 * Finds, reads and applies a program's settings file. user_config_path builds a path,
 * read_config_file turns a path into text, and apply_config_text splits text into lines and hands
 * the values to the same take callbacks the command line uses. Applying stops at the first
 * mistake, and the lines before it have already taken effect.
 */
#include "host/config_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <algorithm>

namespace host {
namespace {

// A settings file is a few lines; anything this long is not one.
constexpr std::size_t kMaxConfigBytes = 64 * 1024;

// The carriage return counts as space, so files with CR LF line ends read the same as those with
// LF.
std::string trimmed(const std::string& s) {
  const char* space = " \t\r";
  const auto first = s.find_first_not_of(space);
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(space) - first + 1);
}

}  // namespace

std::string apply_config_text(const std::string& text, const std::string& file_name,
                              const std::vector<CommandOption>& table) {
  std::size_t start = 0;
  for (int number = 1; start < text.size(); ++number) {
    // A last line without a newline gives npos, cut here to the text's size. start then passes the
    // size and ends the loop.
    const auto end = std::min(text.find('\n', start), text.size());
    const std::string line = trimmed(text.substr(start, end - start));
    start = end + 1;
    // Skipped lines still count in number, so messages give the line as an editor shows it. A #
    // further along a line belongs to the value.
    if (line.empty() || line[0] == '#') continue;
    const std::string where = file_name + ":" + std::to_string(number) + ": ";
    // Only the first = splits, so a value may contain more of them. With none, the whole line is
    // the key.
    const auto equals = line.find('=');
    const std::string key = trimmed(line.substr(0, equals));
    const bool has_value = equals != std::string::npos;
    const std::string value = has_value ? trimmed(line.substr(equals + 1)) : std::string();
    const CommandOption* option = nullptr;
    // Names must match in full here, with no abbreviations.
    for (const CommandOption& o : table)
      if (key == o.name && key != kConfigOption) option = &o;
    if (!option) return where + "unknown key \"" + key + "\"";
    if (option->value) {
      if (!has_value) return where + key + " needs a value (" + key + " = " + option->value + ")";
    } else if (!has_value || value == "yes") {
      // on
    } else if (value == "no") {
      // "no" skips the option without calling take, so it does not undo an earlier "yes".
      continue;
    } else {
      return where + key + ": the value must be yes or no: \"" + value + "\"";
    }
    if (const std::string why = option->take ? option->take(value) : std::string(); !why.empty())
      return where + key + ": " + why + ": \"" + value + "\"";
  }
  return {};
}

std::string user_config_path(const char* program, const std::function<const char*(const char*)>& getenv) {
  std::string folder;
  // XDG's base directory rules: a relative XDG_CONFIG_HOME is to be ignored.
  if (const char* config = getenv("XDG_CONFIG_HOME"); config && config[0] == '/') folder = config;
  else if (const char* home = getenv("HOME"); home && *home) folder = std::string(home) + "/.config";
  else return {};
  return folder + "/" + program + "/" + program + ".conf";
}

std::optional<std::string> read_config_file(const std::string& path, std::string& error) {
  error.clear();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    if (errno != ENOENT) error = path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  std::string text;
  char buffer[4096];
  std::size_t got;
  // The size is tested before each append, so a huge file is given up soon after the limit.
  // Sixteen full buffers make exactly 65536 bytes, which is still accepted; one byte more is not.
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0 && text.size() <= kMaxConfigBytes)
    text.append(buffer, got);
  const bool failed = std::ferror(f) != 0;
  // Saved before fclose, which may change errno.
  const int failure = errno;
  std::fclose(f);
  if (failed) error = path + ": " + std::strerror(failure);
  else if (text.size() > kMaxConfigBytes) error = path + ": larger than 64 KiB: not a configuration file";
  if (!error.empty()) return std::nullopt;
  return text;
}

}  // namespace host
