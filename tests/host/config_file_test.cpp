// The settings file: which files give which options, and the one line that names a mistake's file, line
// and key.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "host/config_file.h"
#include "support/temp_dir.h"

namespace {

// A table like a program's: a value kept, a flag, a value that may be refused, and the file option.
struct Probe {
  std::string data, size, config;
  bool quiet = false;
  std::vector<host::CommandOption> table() {
    return {
        {"data", "DIR", "d", [this](const std::string& v) { data = v; return std::string(); }},
        {"quiet", nullptr, "q", [this](const std::string&) { quiet = true; return std::string(); }},
        {"size", "WxH", "s",
         [this](const std::string& v) { size = v; return host::parse_size(v) ? std::string() : "not a size WxH"; }},
        {host::kConfigOption, "FILE", "c", [this](const std::string& v) { config = v; return std::string(); }},
    };
  }
};

TEST(ConfigFile, GoodFilesGiveTheirOptions) {
  const struct {
    const char* text;
    std::string data, size;
    bool quiet;
  } cases[] = {
      {"", "", "", false},
      {"\n\n# nothing but comments\n   # indented too\n", "", "", false},
      {"data = /srv/show\n", "/srv/show", "", false},
      {"data=/srv/show", "/srv/show", "", false},  // no spaces, no last newline
      {"  size =  640x480  \r\n", "", "640x480", false},  // spaces and a DOS line end do not count
      {"data = My Show = Yes\n", "My Show = Yes", "", false},  // the value is the rest of the line
      {"data =\n", "", "", false},  // an empty value, as --data= on the command line
      {"quiet\n", "", "", true},
      {"quiet = yes\n", "", "", true},
      {"quiet = no\n", "", "", false},
      {"data = a\ndata = b\n", "b", "", false},  // the last one counts, as on the command line
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Probe p;
    EXPECT_EQ(host::apply_config_text(c.text, "t.conf", p.table()), "");
    EXPECT_EQ(p.data, c.data);
    EXPECT_EQ(p.size, c.size);
    EXPECT_EQ(p.quiet, c.quiet);
  }
}

TEST(ConfigFile, AMistakeIsOneLineNamingTheFileTheLineAndTheKey) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"bogus = 1\n", "t.conf:1: unknown key \"bogus\""},
      {"# first\n\nsize = 12\n", "t.conf:3: size: not a size WxH: \"12\""},
      {"data = a\nsize\n", "t.conf:2: size needs a value (size = WxH)"},
      {"quiet = maybe\n", "t.conf:1: quiet: the value must be yes or no: \"maybe\""},
      {"--data = a\n", "t.conf:1: unknown key \"--data\""},  // keys are the names, without dashes
      {"dat = a\n", "t.conf:1: unknown key \"dat\""},        // and whole: no abbreviations in a file
      {"DATA = a\n", "t.conf:1: unknown key \"DATA\""},
      {"= a\n", "t.conf:1: unknown key \"\""},
      {"config = other.conf\n", "t.conf:1: unknown key \"config\""},  // a file names no other file
      {"size = 1x1\nbogus\nsize = 0\n", "t.conf:2: unknown key \"bogus\""},  // the first mistake
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Probe p;
    const std::string error = host::apply_config_text(c.text, "t.conf", p.table());
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
}

TEST(ConfigFile, TheUsersFileFollowsTheBaseDirectoryRules) {
  const struct {
    std::map<std::string, std::string> env;
    std::string path;
  } cases[] = {
      {{{"HOME", "/home/ann"}}, "/home/ann/.config/tonvex/tonvex.conf"},
      {{{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", "/cfg"}}, "/cfg/tonvex/tonvex.conf"},
      {{{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", ""}}, "/home/ann/.config/tonvex/tonvex.conf"},
      {{{"HOME", "/home/ann"}, {"XDG_CONFIG_HOME", "rel"}}, "/home/ann/.config/tonvex/tonvex.conf"},
      {{{"XDG_CONFIG_HOME", "/cfg"}}, "/cfg/tonvex/tonvex.conf"},
      {{}, ""},
  };
  for (const auto& c : cases) {
    auto getenv = [&c](const char* name) -> const char* {
      const auto found = c.env.find(name);
      return found == c.env.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(host::user_config_path("tonvex", getenv), c.path);
  }
}

TEST(ConfigFile, ReadingTellsAbsentFromUnreadable) {
  testing_support::TempDir dir;
  std::string error;
  EXPECT_FALSE(host::read_config_file(dir.file("none.conf"), error));
  EXPECT_EQ(error, "");  // not there: no file, no mistake
  EXPECT_FALSE(host::read_config_file(dir.path(), error));
  EXPECT_EQ(error, dir.path() + ": Is a directory");
  std::ofstream(dir.file("big.conf")) << std::string(100 * 1024, '#');
  EXPECT_FALSE(host::read_config_file(dir.file("big.conf"), error));
  EXPECT_NE(error.find("big.conf: larger than 64 KiB"), std::string::npos) << error;
  std::ofstream(dir.file("ok.conf")) << "quiet\n";
  EXPECT_EQ(host::read_config_file(dir.file("ok.conf"), error).value_or("?"), "quiet\n");
  EXPECT_EQ(error, "");
  if (geteuid() != 0) {  // root reads any file
    chmod(dir.file("ok.conf").c_str(), 0);
    EXPECT_FALSE(host::read_config_file(dir.file("ok.conf"), error));
    EXPECT_EQ(error, dir.file("ok.conf") + ": Permission denied");
  }
}

}  // namespace
