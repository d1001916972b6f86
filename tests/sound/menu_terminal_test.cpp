// The setup menu in a real terminal: this test binary runs itself in a tmux pane as the menu program (a
// probe that starts the kit with the ncurses screen and writes down the settings the kit holds after the
// menu), types at it through tmux and reads the screen back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "host/terminal/menu_screen.h"
#include "host/way_out.h"
#include "kit/kit.h"
#include "pc/pc.h"
#include "support/temp_dir.h"

namespace {

// Its presence in the environment turns this binary into the probe; its value is the path the
// probe writes its settings to.
constexpr const char* kProbeVariable = "TONVEX_MENU_PROBE";

// The index into kOutputModes counts 2 for 16-bit and 1 for stereo: 8-bit mono is entry 0, 16-bit
// stereo entry 3.
std::string describe(const kit::Settings& s) {
  std::ostringstream out;
  out << "device=" << s.device << " name=" << s.device_name << " rate=" << s.rate << " mode="
      << kit::kOutputModes[(s.sixteen_bit ? 2 : 0) + (s.stereo ? 1 : 0)];
  return out.str();
}

// The probe: set defaults and the setup menu, as start-up does, on two made-up devices.
[[noreturn]] void run_probe(const char* out_file) {
  kit::Config config;
  config.devices = {"Device A", "Device B"};
  config.menu_screen = std::make_shared<host::NcursesMenuScreen>();
  kit::reset(config);
  kit::set_defaults();
  int status = 0;
  try {
    kit::setup_menu();
    // Reached only when the menu returns. An exception skips it, so a missing settings file tells
    // the tests that the menu was broken off.
    std::ofstream(out_file) << describe(kit::settings()) << "\n";
  } catch (const pc::ProgramExit& exit) {
    status = exit.status;
  } catch (const pc::HostStop& stop) {
    status = stop.status;
  }
  // Done by hand on every path, since std::exit does not unwind this function.
  kit::reset();
  std::exit(status);
}

// Runs during static initialisation, before main: with the variable set, run_probe exits and no
// test starts. It must stay above the definition of tmux_, so that a probe never constructs a Tmux
// whose destructor would run at exit.
const bool kIsProbe = [] {
  if (const char* out = std::getenv(kProbeVariable)) run_probe(out);
  return false;
}();

// An absolute path, so the shell in the pane finds the binary whatever directory it starts in.
std::string self_path() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

// A single quote cannot be escaped inside single quotes, so each one closes the string, adds an
// escaped quote and opens it again: it's becomes 'it'\''s'. Quoted text can therefore be quoted
// again, as start() does with its whole command.
std::string shell_quote(const std::string& s) {
  std::string q = "'";
  for (char ch : s) q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return q + "'";
}

// A file that cannot be opened reads as an empty string.
std::string read_file(const std::string& path) {
  std::ifstream f(path);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// One tmux server for this test process, one session per test.
class Tmux {
 public:
  // The process id in the socket name keeps this server apart from the user's own tmux and from
  // test processes running alongside.
  Tmux() : socket_("tonvex-menu-" + std::to_string(getpid())) {}
  // Ends whatever sessions are left, such as one whose test gave up while the menu was still
  // waiting.
  ~Tmux() { run("kill-server 2>/dev/null"); }
  int run(const std::string& args) const { return std::system(("tmux -L " + socket_ + " " + args).c_str()); }
  // The text visible in the pane now, one line per row. If tmux fails, for instance because the
  // session has ended, the result is empty, which pollers take as text not found.
  std::string capture(const std::string& session) const {
    std::string out;
    if (FILE* p = popen(("tmux -L " + socket_ + " capture-pane -p -t " + session + " 2>/dev/null").c_str(), "r")) {
      char buf[4096];
      std::size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
      pclose(p);
    }
    return out;
  }

 private:
  std::string socket_;
};

// Polls until pred holds: about ten seconds at most, looking every 20 ms.
template <typename Pred>
bool eventually(Pred pred) {
  for (int tries = 0; tries < 500; ++tries) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // One last look, for a change that came during the final sleep.
  return pred();
}

// Blank rows inside the text are kept, but the final newline adds no line, so a full capture of a
// 25-row pane gives 25 lines.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class MenuTerminal : public testing::Test {
 protected:
  // Starts the probe in a pane of the given size; the shell around it notes the terminal's settings
  // before and after, and the probe's status.
  void start(int width, int height) {
    // The status gets its final name last of all, by a rename: once "status" exists it is
    // complete, and "after" has been written too.
    const std::string command = "stty -g > " + dir_.file("before") + "; " + kProbeVariable + "=" +
                                shell_quote(dir_.file("settings")) + " " + shell_quote(self_path()) +
                                "; echo $? > " + dir_.file("status.tmp") + "; stty -g > " + dir_.file("after") +
                                "; mv " + dir_.file("status.tmp") + " " + dir_.file("status");
    // Detached, so the tests themselves need no terminal; the size is given because no client is
    // there to set it.
    ASSERT_EQ(tmux_.run("new-session -d -s " + session_ + " -x " + std::to_string(width) + " -y " +
                        std::to_string(height) + " " + shell_quote(command)),
              0);
  }
  bool screen_shows(const std::string& text) {
    return eventually([&] { return tmux_.capture(session_).find(text) != std::string::npos; });
  }
  // The keys go unquoted, so that "Down Enter" reaches tmux as two key names.
  void keys(const std::string& keys) { tmux_.run("send-keys -t " + session_ + " " + keys); }
  // The probe's status once it has ended, -1 if it has not.
  int finished_status() {
    if (!eventually([&] { return std::filesystem::exists(dir_.file("status")); })) return -1;
    return std::atoi(read_file(dir_.file("status")).c_str());
  }
  std::string settings() { return read_file(dir_.file("settings")); }
  // Meaningful only after finished_status() has seen the end, as "after" is written once the probe
  // has exited.
  bool terminal_restored() { return read_file(dir_.file("before")) == read_file(dir_.file("after")); }

  static Tmux tmux_;
  testing_support::TempDir dir_;
  // The running test's name keeps sessions apart on the shared server.
  std::string session_ = testing::UnitTest::GetInstance()->current_test_info()->name();
};
Tmux MenuTerminal::tmux_;

struct Step {
  const char* question;  // waited for on the screen ...
  const char* keys;      // ... then typed (tmux key names)
};
struct MenuCase {
  const char* name;
  std::vector<Step> steps;
  const char* held;  // the settings the kit holds after the menu
};
void PrintTo(const MenuCase& c, std::ostream* os) { *os << c.name; }

class MenuAnswers : public MenuTerminal, public testing::WithParamInterface<MenuCase> {};

TEST_P(MenuAnswers, KitHoldsWhatWasChosen) {
  const MenuCase& c = GetParam();
  start(80, 25);
  ASSERT_TRUE(screen_shows(kit::kMenuTitle));
  ASSERT_TRUE(screen_shows(kit::kMenuHelp));
  for (const Step& step : c.steps) {
    // Each question must be on the screen before its keys are sent, or they could land on the one
    // before.
    ASSERT_TRUE(screen_shows(step.question)) << "no question " << step.question;
    keys(step.keys);
  }
  ASSERT_EQ(finished_status(), 0) << "the menu did not end after the last answer";
  EXPECT_EQ(settings(), std::string(c.held) + "\n");
  EXPECT_TRUE(terminal_restored());
}

// Moves start from the preselected entry: two Ups from 44100 give 22050, passing 32000, and three
// Ups from 16-bit stereo give 8-bit mono. Esc drops the highlighted entry, keeps earlier answers
// and ends the menu, so later settings stay at their defaults.
INSTANTIATE_TEST_SUITE_P(
    Keys, MenuAnswers,
    testing::Values(
        MenuCase{"enter_keeps_the_preselected_defaults",
                 {{"Select Sound Card", "Enter"}, {"Mixing rate", "Enter"}, {"Output mode", "Enter"}},
                 "device=0 name=Device A rate=44100 mode=16-bit stereo"},
        MenuCase{"arrows_choose_each_setting",
                 {{"Select Sound Card", "Down Enter"}, {"Mixing rate", "Up Up Enter"}, {"Output mode", "Up Up Up Enter"}},
                 "device=1 name=Device B rate=22050 mode=8-bit mono"},
        MenuCase{"arrows_stop_at_the_ends",
                 {{"Select Sound Card", "Up Up Enter"}, {"Mixing rate", "Down Down Down Enter"}, {"Output mode", "Down Enter"}},
                 "device=0 name=Device A rate=48000 mode=16-bit stereo"},
        MenuCase{"no_sound_asks_nothing_more", {{"Select Sound Card", "Down Down Enter"}},
                 "device=-1 name= rate=44100 mode=16-bit stereo"},
        MenuCase{"esc_at_the_card_keeps_the_defaults", {{"Select Sound Card", "Down Escape"}},
                 "device=0 name=Device A rate=44100 mode=16-bit stereo"},
        MenuCase{"esc_at_the_rate_keeps_the_card", {{"Select Sound Card", "Down Enter"}, {"Mixing rate", "Down Escape"}},
                 "device=1 name=Device B rate=44100 mode=16-bit stereo"},
        MenuCase{"esc_at_the_mode_keeps_card_and_rate",
                 {{"Select Sound Card", "Enter"}, {"Mixing rate", "Up Enter"}, {"Output mode", "Up Escape"}},
                 "device=0 name=Device A rate=32000 mode=16-bit stereo"}),
    [](const testing::TestParamInfo<MenuCase>& p) { return std::string(p.param.name); });

// Ctrl-C typed in the menu is as a SIGINT from outside: the show is ended in order (the banner follows).
TEST_F(MenuTerminal, CtrlCRestoresTheTerminalAndEndsTheShowInOrder) {
  start(80, 25);
  ASSERT_TRUE(screen_shows("Select Sound Card"));
  keys("C-c");
  EXPECT_EQ(finished_status(), host::kEndedByHost);
  EXPECT_FALSE(std::filesystem::exists(dir_.file("settings")));
  EXPECT_TRUE(terminal_restored());
}

TEST_F(MenuTerminal, TitleOnTopHelpAtTheBottomAtEverySize) {
  start(80, 25);
  ASSERT_TRUE(screen_shows("Select Sound Card"));
  auto lines = lines_of(tmux_.capture(session_));
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_NE(lines.front().find(kit::kMenuTitle), std::string::npos);
  EXPECT_NE(lines.back().find(kit::kMenuHelp), std::string::npos);

  tmux_.run("resize-window -t " + session_ + " -x 120 -y 40");
  // The row count alone could change before the menu has redrawn; help on the last row shows that
  // it has.
  ASSERT_TRUE(eventually([&] {
    lines = lines_of(tmux_.capture(session_));
    return lines.size() == 40 && lines.back().find(kit::kMenuHelp) != std::string::npos;
  })) << "the menu did not follow the resize";
  EXPECT_NE(lines.front().find(kit::kMenuTitle), std::string::npos);
  keys("Escape");
  EXPECT_EQ(finished_status(), 0);
}

TEST_F(MenuTerminal, LongListScrollsInASmallTerminal) {
  start(80, 10);
  ASSERT_TRUE(screen_shows("Select Sound Card"));
  keys("Enter");
  ASSERT_TRUE(screen_shows("44100 Hz"));
  keys("Down");
  ASSERT_TRUE(screen_shows("48000 Hz")) << "the chosen entry is out of sight";
  // The first rates must have left the screen, with the help line still in place.
  EXPECT_EQ(tmux_.capture(session_).find("11025 Hz"), std::string::npos);
  EXPECT_NE(tmux_.capture(session_).find(kit::kMenuHelp), std::string::npos);
  keys("Enter");
  ASSERT_TRUE(screen_shows("Output mode"));
  keys("Enter");
  EXPECT_EQ(finished_status(), 0);
  EXPECT_EQ(settings(), "device=0 name=Device A rate=48000 mode=16-bit stereo\n");
}

}  // namespace
