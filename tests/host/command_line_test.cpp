// The parser both programs share: what a line of options becomes, and the one-line message for each
// kind of mistake.
#include <gtest/gtest.h>

#include "host/command_line.h"

namespace {

using host::CommandLine;

// A small table of each kind: a flag, an option with a value, one whose value may be refused, and two
// names that share a beginning.
struct Probe {
  // The callbacks in table() capture this and write into these fields, so a Probe must stay in
  // place for as long as its table is used.
  std::string data, size;
  bool quiet = false;
  // A callback returns an empty string to accept its value, or the reason for refusing it. The
  // size callback stores the value before judging it, so a refused size is still kept.
  std::vector<host::CommandOption> table() {
    return {
        {"data", "DIR", "d", [this](const std::string& v) { data = v; return std::string(); }},
        {"quiet", nullptr, "q", [this](const std::string&) { quiet = true; return std::string(); }},
        {"size", "WxH", "s",
         [this](const std::string& v) { size = v; return host::parse_size(v) ? std::string() : "not a size WxH"; }},
        {"size-limit", "N", "l", [](const std::string&) { return std::string(); }},
    };
  }
};

// Each row gets a fresh Probe, so nothing carries over between rows. An option after "--data" is
// taken as its value, "--data=" is a valid empty value, and the last of two repeated options
// counts.
TEST(CommandLine, EachFormOfAnOptionIsTaken) {
  const struct {
    std::vector<std::string> args;
    std::string data;
    bool quiet;
  } cases[] = {
      {{}, "", false},
      {{"--data", "d"}, "d", false},
      {{"--data=d"}, "d", false},
      {{"--data="}, "", false},
      {{"--quiet", "--data", "-x"}, "-x", true},  // a value may begin with a dash
      {{"--qu"}, "", true},                      // an abbreviation of one option
      {{"--data", "a", "--data", "b"}, "b", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Probe p;
    const CommandLine line = host::parse_command_line(c.args, p.table());
    // The parser's own message is printed when a row that should be accepted is refused.
    EXPECT_EQ(line.outcome, CommandLine::run) << line.error;
    EXPECT_EQ(p.data, c.data);
    EXPECT_EQ(p.quiet, c.quiet);
  }
}

// The messages name an option without its "=value" part, while a refused value is quoted after the
// reason. "--size" is an exact name and so is not ambiguous, though "--size-limit" begins with it;
// "--si" fits both and is refused. After "--" a word is no longer read as an option, so "x" is a
// stray argument.
TEST(CommandLine, MistakesAreNamedInOneLine) {
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"--bogus"}, "unknown option --bogus"},
      {{"--bogus=3"}, "unknown option --bogus"},
      {{"-x"}, "unknown option -x"},
      {{"--data"}, "--data needs a value"},
      {{"--quiet=1"}, "--quiet takes no value"},
      {{"--version=2"}, "--version takes no value"},
      {{"--size", "12"}, "--size: not a size WxH: \"12\""},
      {{"--si", "1"}, "ambiguous option --si (--size, --size-limit)"},
      {{"movie.mp4"}, "unexpected argument \"movie.mp4\""},
      {{"--quiet", "--", "x"}, "unexpected argument \"x\""},
      {{"--bogus", "--data"}, "unknown option --bogus"},  // the first mistake is the one said
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Probe p;
    const CommandLine line = host::parse_command_line(c.args, p.table());
    EXPECT_EQ(line.outcome, CommandLine::mistake);
    EXPECT_EQ(line.error, c.error);
  }
}

// The parser has to read on past an option mistake, since "--bogus --help" still gives help, and
// so does a refused value before "--version". Only a stray word outranks them.
TEST(CommandLine, HelpAndVersionWinOverOptionMistakes) {
  const struct {
    std::vector<std::string> args;
    CommandLine::Outcome outcome;
  } cases[] = {
      {{"--help"}, CommandLine::help},       {{"-h"}, CommandLine::help},
      {{"--he"}, CommandLine::help},         {{"--version"}, CommandLine::version},
      {{"-V"}, CommandLine::version},        {{"--bogus", "--help"}, CommandLine::help},
      {{"--size", "x", "--version"}, CommandLine::version},
      {{"-v"}, CommandLine::version},
      {{"--help", "extra"}, CommandLine::mistake},  // a stray word is said even beside --help
      {{"-V", "extra"}, CommandLine::mistake},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    Probe p;
    EXPECT_EQ(host::parse_command_line(c.args, p.table()).outcome, c.outcome);
  }
}

// The descriptions line up two spaces after the longest entry: "--size-limit N" has 14 characters,
// so with the indent of two they start at column 18, counting from 0. The rows for help and
// version come from help_text(), not from the table, and follow the table's own.
TEST(CommandLine, TheHelpListsTheTableAlignedAndTheSections) {
  Probe p;
  const std::string help = host::help_text({"probe", "What it is.\n", "Keys:\n  Esc  end\n"}, p.table());
  EXPECT_EQ(help,
            "usage: probe [options]\n"
            "What it is.\n"
            "\n"
            "Options:\n"
            "  --data DIR      d\n"
            "  --quiet         q\n"
            "  --size WxH      s\n"
            "  --size-limit N  l\n"
            "  --help          this text\n"
            "  --version       the program's version\n"
            "\n"
            "Keys:\n"
            "  Esc  end\n");
}

// Only the shape is checked, so a new version number does not break the test.
TEST(CommandLine, TheVersionIsTheProjects) {
  const std::string v = host::version_text("probe");
  EXPECT_EQ(v.rfind("probe ", 0), 0u);
  // "probe " fills positions 0 to 5, so v[6] is the first character of the version. The cast is
  // needed because isdigit is undefined for negative char values.
  EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(v[6]))) << v;
  EXPECT_EQ(v.back(), '\n');
}

// The table writes into s and chosen, so both must outlive it. The empty command line is parsed
// first, to show that chosen stays false until an option is given.
TEST(CommandLine, SoundFormatOptionsFillTheSettingsAndSayTheyWereGiven) {
  kit::Settings s;
  bool chosen = false;
  const auto table = host::sound_format_options(s, &chosen);
  ASSERT_EQ(host::parse_command_line({}, table).outcome, CommandLine::run);
  EXPECT_FALSE(chosen);
  ASSERT_EQ(host::parse_command_line({"--rate", "22050", "--bits", "8", "--channels", "1"}, table).outcome,
            CommandLine::run);
  EXPECT_TRUE(chosen);
  EXPECT_EQ(s.rate, 22050);
  EXPECT_FALSE(s.sixteen_bit);
  EXPECT_FALSE(s.stereo);
  // 7999 and 48001 are whole numbers refused for their range. "0044100x" starts with digits that
  // would read as 44100, so its refusal shows that the whole text must be a number.
  for (const char* rate : {"7999", "48001", "44.1", "", "0044100x"})
    EXPECT_EQ(host::parse_command_line({"--rate", rate}, table).outcome, CommandLine::mistake) << rate;
}

}  // namespace
