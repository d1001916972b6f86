/*
 * Turns argument words into an outcome by running getopt_long over an array built from the
 * CommandOption table, then turns that outcome into printed text and an exit status. Values leave
 * through each option's take while the scan is still going, so an option's effect can be in place
 * before a later word proves to be a mistake. The help text walks the same table as the parser.
 * The option makers at the end return callbacks that hold references to the caller's variables,
 * which must therefore outlive the table.
 */
#include "host/command_line.h"

#include "host/data_folder.h"
#include "kit/gain.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#ifndef TONVEX_VERSION
#error "TONVEX_VERSION (the project's version) must be defined by the build"
#endif

namespace host {
namespace {

// getopt_long's code for table entry i; below it, the short options' characters.
constexpr int kFirstCode = 1000;

std::string dashed(const char* name) { return std::string("--") + name; }

// The options the user typed as "--abc" or "--abc=x" that getopt_long refused without naming one of
// ours: unknown, or an abbreviation of more than one.
std::string refused_long_option(const std::string& arg, const std::vector<CommandOption>& table) {
  const std::string name = arg.substr(0, arg.find('='));
  // rfind from position 0 can match only at the very start, so this collects the options that
  // begin with the typed text: "--b" matches "--bits".
  std::vector<std::string> matches;
  for (const CommandOption& o : table)
    if (dashed(o.name).rfind(name, 0) == 0) matches.push_back(dashed(o.name));
  if (matches.size() < 2) return "unknown option " + name;
  std::string text = "ambiguous option " + name + " (";
  for (std::size_t i = 0; i < matches.size(); ++i) text += (i ? ", " : "") + matches[i];
  return text + ")";
}

}  // namespace

CommandLine parse_command_line(const std::vector<std::string>& args, const std::vector<CommandOption>& table) {
  std::vector<option> longs;
  // Entry i gets the code 1000 + i, which lies above every character code, so a returned code is
  // either a short option's letter or, less kFirstCode, an index into the table.
  for (std::size_t i = 0; i < table.size(); ++i)
    longs.push_back({table[i].name, table[i].value ? required_argument : no_argument, nullptr,
                     kFirstCode + static_cast<int>(i)});
  longs.push_back({"help", no_argument, nullptr, 'h'});
  longs.push_back({"version", no_argument, nullptr, 'V'});
  // getopt_long finds the end of the array by this all-zero entry.
  longs.push_back({nullptr, 0, nullptr, 0});

  // getopt_long permutes its argv: a copy of the arguments, behind the program's name.
  std::vector<std::string> words{"program"};
  words.insert(words.end(), args.begin(), args.end());
  // These pointers lead into the strings of words, so words must not grow or change from here on.
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());

  CommandLine line;
  bool help = false, version = false;
  // Keeps the first mistake only. The scan goes on after it, because a later --help still has to
  // be seen.
  auto mistake = [&](std::string text) {
    if (line.outcome != CommandLine::mistake) line = {CommandLine::mistake, std::move(text)};
  };
  optind = 0;  // a fresh scan (glibc): the parser may run more than once in a process
  opterr = 0;  // the messages are ours
  for (;;) {
    // The leading "+" stops the scan at the first word that is no option. The ":" after it makes a
    // missing value come back as ':' instead of '?', so the two mistakes can be told apart.
    const int code = getopt_long(argc, argv.data(), "+:hVv", longs.data(), nullptr);
    if (code == -1) break;
    if (code == 'h') {
      help = true;
    } else if (code == 'V' || code == 'v') {
      version = true;
    } else if (code >= kFirstCode) {
      const CommandOption& o = table[static_cast<std::size_t>(code - kFirstCode)];
      // optarg is null for an option given without a value, and a std::string must not be built
      // from null.
      const std::string value = o.value && optarg ? optarg : "";
      // An option with no take function is accepted silently. Otherwise an empty answer means the
      // value was taken, and any other text is the reason for refusing it.
      if (const std::string why = o.take ? o.take(value) : std::string(); !why.empty())
        mistake(dashed(o.name) + ": " + why + ": \"" + value + "\"");
    } else if (code == ':') {
      mistake((optopt >= kFirstCode ? dashed(table[static_cast<std::size_t>(optopt - kFirstCode)].name)
                                    : std::string("-") + static_cast<char>(optopt)) +
              " needs a value");
    } else {  // '?'
      const std::string arg = argv[static_cast<std::size_t>(optind - 1)];
      // glibc leaves the option's own code in optopt when a known option was given a value it does
      // not take, as in "--help=x". For an unknown or ambiguous long name optopt is 0, which falls
      // through to the tests on the word itself.
      if (optopt >= kFirstCode)
        mistake(dashed(table[static_cast<std::size_t>(optopt - kFirstCode)].name) + " takes no value");
      else if (optopt == 'h' || optopt == 'V')
        mistake(std::string(optopt == 'h' ? "--help" : "--version") + " takes no value");
      else if (arg.rfind("--", 0) == 0)
        mistake(refused_long_option(arg, table));
      else
        mistake(std::string("unknown option -") + static_cast<char>(optopt));
    }
  }
  // "+" above: the scan stops at the first word that is not an option; none is expected, not even after
  // --help ("--help sound" is not a help on sound: it is said, not ignored).
  if (optind < argc) {
    mistake("unexpected argument \"" + std::string(argv[static_cast<std::size_t>(optind)]) + "\"");
    return line;
  }
  // Help wins over version when both are given, and either one replaces a recorded mistake:
  // "--rate 5 --help" comes out as help, though the rate was already offered to its take function.
  if (help) return {CommandLine::help, {}};
  if (version) return {CommandLine::version, {}};
  return line;
}

std::string help_text(const CommandHelp& help, const std::vector<CommandOption>& table) {
  std::string text = std::string("usage: ") + help.program + " [options]\n" + help.summary + "\nOptions:\n";
  std::vector<std::pair<std::string, std::string>> rows;
  for (const CommandOption& o : table)
    rows.emplace_back(dashed(o.name) + (o.value ? std::string(" ") + o.value : ""), o.help);
  rows.emplace_back("--help", "this text");
  rows.emplace_back("--version", "the program's version");
  // The left column is as wide as its longest entry plus two spaces. If that is "--channels 1|2"
  // with 14 characters, "--rate HZ" with 9 is followed by 14 + 2 - 9 = 7 spaces.
  std::size_t width = 0;
  for (const auto& r : rows) width = std::max(width, r.first.size());
  for (const auto& r : rows) text += "  " + r.first + std::string(width + 2 - r.first.size(), ' ') + r.second + "\n";
  if (help.sections && *help.sections) {
    std::string sections = help.sections;
    const std::string token = "@DATADIR@";
    for (auto at = sections.find(token); at != std::string::npos; at = sections.find(token, at))
      sections.replace(at, token.size(), installed_data_folder());
    text += "\n" + sections;
  }
  return text;
}

std::string version_text(const char* program) { return std::string(program) + " " + TONVEX_VERSION + "\n"; }

int answer_command_line(const CommandLine& line, const CommandHelp& help, const std::vector<CommandOption>& table) {
  switch (line.outcome) {
    case CommandLine::run:
      return -1;
    case CommandLine::help:
    case CommandLine::version: {
      // An answer that could not be written is not an answer (a full disk, a closed pipe).
      const std::string text = line.outcome == CommandLine::help ? help_text(help, table) : version_text(help.program);
      // Output is buffered, so fputs can succeed although nothing has been written yet. The flush
      // brings a write error out here, while the status can still report it.
      if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "%s: cannot write to standard output: %s\n", help.program, std::strerror(errno));
        return 1;
      }
      return 0;
    }
    case CommandLine::mistake:
      break;
  }
  std::fprintf(stderr, "%s: %s (try %s --help)\n", help.program, line.error.c_str(), help.program);
  return 2;
}

// The first x splits the text, so in "640x480x2" the height part is "480x2", which is refused for
// not being all digits.
std::optional<ImageSize> parse_size(const std::string& text) {
  const auto x = text.find('x');
  if (x == std::string::npos) return std::nullopt;
  const std::string w = text.substr(0, x), h = text.substr(x + 1);
  // Five digits at most: anything longer is out of range, and the number still fits.
  if (!all_digits(w) || !all_digits(h) || w.size() > 5 || h.size() > 5) return std::nullopt;
  const int width = std::stoi(w), height = std::stoi(h);
  if (width < 1 || height < 1 || width > 8192 || height > 8192) return std::nullopt;
  return ImageSize{width, height};
}

// Each callback checks its value before writing, so a refused one leaves both settings and *chosen
// as they were. The callbacks keep a reference to settings and a copy of the chosen pointer.
std::vector<CommandOption> sound_format_options(kit::Settings& settings, bool* chosen) {
  auto note = [chosen] {
    if (chosen) *chosen = true;
  };
  return {
      {"rate", "HZ", "mixing rate, 8000 to 48000 (default 44100)",
       [&settings, note](const std::string& v) -> std::string {
         // Text that is not a number of at most five digits becomes 0, which the range test below
         // then refuses. The length is tested before std::stoi runs, since a very long number
         // would make it throw.
         const int rate = all_digits(v) && v.size() <= 5 ? std::stoi(v) : 0;
         if (rate < 8000 || rate > 48000) return "the rate must be 8000 to 48000";
         settings.rate = rate;
         note();
         return {};
       }},
      {"bits", "8|16", "sample size (default 16)",
       [&settings, note](const std::string& v) -> std::string {
         if (v != "8" && v != "16") return "the sample size must be 8 or 16";
         settings.sixteen_bit = v == "16";
         note();
         return {};
       }},
      {"channels", "1|2", "mono or stereo (default 2)",
       [&settings, note](const std::string& v) -> std::string {
         if (v != "1" && v != "2") return "the channels must be 1 or 2";
         settings.stereo = v == "2";
         note();
         return {};
       }},
  };
}

CommandOption volume_option(double& percent, const char* help) {
  return {"volume", "PERCENT", help, [&percent](const std::string& v) -> std::string {
            // Digits with at most one point among them: "50", "70.8", "0".
            const auto dot = v.find('.');
            // Without a point dot is npos, and substr(0, npos) is the whole text. The fraction
            // needs its own test, because npos + 1 wraps to 0 and would give the whole text again.
            const std::string whole = v.substr(0, dot);
            const std::string frac = dot == std::string::npos ? "" : v.substr(dot + 1);
            // std::stod alone would also accept forms such as "1e2", "-5" or "50abc", so the shape
            // is checked first. "70.8" splits into "70" and "8", each within the three digits
            // allowed.
            const bool number = all_digits(whole) && whole.size() <= 3 &&
                                (dot == std::string::npos || (all_digits(frac) && frac.size() <= 3));
            // The -1 marks text of the wrong shape, so one range test refuses both that and a
            // number too large.
            const double value = number ? std::stod(v) : -1;
            if (value < 0 || value > kit::Volume::kLoudest) return "the volume must be a percentage, 0 to 200";
            percent = value;
            return {};
          }};
}

}  // namespace host
