// A program's remembered settings: a configuration file of "key = value" lines whose keys are the long
// options' names, read with the same table as the command line (so every option is a key, and a value is
// checked as on the command line). An option without a value is the key alone, or "key = yes" ("no"
// leaves it off). Blank lines and lines beginning with # are skipped; spaces around the key and the value
// do not count.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/command_line.h"

namespace host {

// The option that names another file in place of the user's own; not a key of a file.
inline constexpr const char* kConfigOption = "config";

// Takes each line of text into the table. Returns an empty text, or the first mistake in one line naming
// the file, the line and the key: "FILE:3: rate: the rate must be 8000 to 48000: \"5\"".
std::string apply_config_text(const std::string& text, const std::string& file_name,
                              const std::vector<CommandOption>& table);

// The user's file for a program: $XDG_CONFIG_HOME/PROGRAM/PROGRAM.conf, else
// ~/.config/PROGRAM/PROGRAM.conf; empty when neither variable gives a folder. getenv is the
// environment's lookup.
std::string user_config_path(const char* program, const std::function<const char*(const char*)>& getenv);

// The file's text; nullopt with error empty when it is not there, or with the reason ("FILE: Permission
// denied") when it is there but cannot be read.
std::optional<std::string> read_config_file(const std::string& path, std::string& error);

}  // namespace host
