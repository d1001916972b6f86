// The programs' command lines: one parser (getopt_long, GNU style: "--name VALUE", "--name=VALUE",
// unambiguous abbreviations, options in any order) over a table of options, each with the code that takes
// its value, and the help text made from the same table, so that what --help says is what is parsed.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/image.h"
#include "host/time_text.h"
#include "kit/menu.h"

namespace host {

struct CommandOption {
  const char* name;   // without the dashes: "data"
  const char* value;  // what the value is called in the help ("DIR"), or null for an option without one
  const char* help;   // one line
  // Takes the value (empty for an option without one). Returns an empty text, or why the value is
  // refused ("not a size WxH").
  std::function<std::string(const std::string& value)> take;
};

struct CommandLine {
  enum Outcome { run, help, version, mistake };
  Outcome outcome = run;
  std::string error;  // for a mistake: names the option or the argument
};

// Parses the arguments (without the program's name) against the table. --help (-h) and --version (-V,
// -v) are every program's own and come before any mistake in the options; a word that is no option is a
// mistake even beside them.
CommandLine parse_command_line(const std::vector<std::string>& args, const std::vector<CommandOption>& table);

struct CommandHelp {
  const char* program;   // "tonvex"
  const char* summary;   // what the program is, a few lines
  const char* sections;  // after the options: keys, files, ... (may be empty); @DATADIR@ stands for the
                         // installed data folder
};
std::string help_text(const CommandHelp& help, const std::vector<CommandOption>& table);
// "tonvex 1.0.0"
std::string version_text(const char* program);

// What a program does with a parsed command line that is not a run: prints the help or the version on
// standard output (status 0) or the mistake in one line on standard error (status 2). Returns -1 for a
// run.
int answer_command_line(const CommandLine& line, const CommandHelp& help, const std::vector<CommandOption>& table);


// "1280x960": both sides from 1 to 8192.
std::optional<ImageSize> parse_size(const std::string& text);

// The sound format options both programs take, writing into settings: --rate, --bits, --channels.
// chosen (optional) is set when any of them is given.
std::vector<CommandOption> sound_format_options(kit::Settings& settings, bool* chosen = nullptr);

// --volume PERCENT, both programs: 0 (silence) to 200, decimals allowed; help is its line.
CommandOption volume_option(double& percent, const char* help);

}  // namespace host
