// The main sequence on the headless host with fixture data: order of start-up and shut-down, the scene
// files, ESC, and what is left on the heap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "fixtures/fixtures.h"
#include "gfx/tables.h"
#include "host/headless.h"
#include "kit/no_sound.h"
#include "pc/pc.h"
#include "show/sequence.h"
#include "state/data_files.h"
#include "state/images.h"
#include "support/temp_dir.h"
#include "support/timing.h"

namespace {

using testing_support::TempDir;
constexpr pc::Nanos kMarkGap = 16 * testing_support::kRow;  // fixture marks are 16 rows apart

// The awaited marks, with one mark first that no scene waits for, so that the first awaited mark (1)
// comes one gap after the music starts.
std::vector<int> show_marks() {
  std::vector<int> marks = {100};
  marks.insert(marks.end(), fixtures::kAwaitedMarks.begin(), fixtures::kAwaitedMarks.end());
  return marks;
}

// Emulated time at which mark `value` is heard (the music starts a little after time 0).
pc::Nanos time_of_mark(int value) {
  const auto marks = show_marks();
  const auto it = std::find(marks.begin(), marks.end(), value);
  return static_cast<pc::Nanos>(it - marks.begin()) * kMarkGap;
}

struct FixtureShow {
  TempDir dir;
  FixtureShow() {
    fixtures::write_pictures(dir.path());
    xm::write_file(fixtures::marks_module(show_marks()), dir.file("tonvex.xm"));
  }
  host::HeadlessResult run(std::vector<host::ScheduledKey> keys = {}) const {
    host::HeadlessOptions options;
    options.folder = dir.path();
    options.keys = std::move(keys);
    options.limit = 10 * 60 * pc::kSecond;
    return host::run_headless(options);
  }
};

std::vector<std::string> scene_files_opened(const host::HeadlessResult& r) {
  std::vector<std::string> files;
  for (const std::string& f : r.files_opened)
    if (f != "tonvex.xm") files.push_back(f);
  return files;
}

std::vector<std::string> first_scene_files(int n) {
  std::vector<std::string> files;
  for (int i = 0; i < n; ++i) files.push_back(show::kDataFiles[i].name);
  return files;
}

TEST(MainSequence, AFullRunOpensEachFileOnceInOrderAndEndsWithTheBanner) {
  FixtureShow show;
  const host::HeadlessResult r = show.run();
  EXPECT_EQ(r.status, 0);
  EXPECT_FALSE(r.limit_reached);
  EXPECT_EQ(r.files_opened.front(), "tonvex.xm");
  EXPECT_EQ(scene_files_opened(r), first_scene_files(7));
  EXPECT_EQ(r.out, show::kBanner);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.blocks_outstanding, 0u);
  EXPECT_LE(r.peak_bytes, 1'024'000u);  // scene 5's sixteen frames are the most ever held
  EXPECT_GT(r.end_time, time_of_mark(54));  // scene 7 began at its first mark
}

TEST(MainSequence, EscDuringASceneSkipsEveryLaterScene) {
  // ESC a little before each scene's first awaited mark, while that scene waits for it. Scene 1's first
  // wait does not look at the flag, so ESC there still lets scene 1 run up to its first test.
  const int first_mark[7] = {1, 4, 9, 20, 23, 33, 54};
  FixtureShow show;
  for (int k = 1; k <= 7; ++k) {
    const pc::Nanos at = time_of_mark(first_mark[k - 1]) - 300 * pc::kMilli;
    const host::HeadlessResult r = show.run({{at, 0x01}, {at + pc::kMilli, 0x81}});
    EXPECT_EQ(r.status, 0) << "scene " << k;
    EXPECT_EQ(scene_files_opened(r), first_scene_files(k)) << "scene " << k;
    EXPECT_EQ(r.out, show::kBanner) << "scene " << k;
    EXPECT_EQ(r.blocks_outstanding, 0u) << "scene " << k;
    EXPECT_LT(r.end_time, time_of_mark(first_mark[k - 1]) + 2 * pc::kSecond) << "scene " << k;
  }
}

// A scene file checked on its own, by name, as a host that fetches the later ones while the show plays
// checks each when it has come: the same words, for that file alone.
TEST(MainSequence, OneSceneFileIsCheckedByItsName) {
  FixtureShow show;
  std::filesystem::resize_file(show.dir.file("tonvex.003"), 1000);
  std::remove(show.dir.file("tonvex.005").c_str());
  const std::pair<const char*, std::string> cases[] = {
      {"tonvex.003", "tonvex.003: too short: 1000 of 262144 bytes"},
      {"tonvex.005", "tonvex.005: No such file or directory"},
      {"tonvex.004", ""},
      {"tonvex.xm", ""},  // the module is the kit's to check
  };
  for (const auto& [name, problem] : cases) EXPECT_EQ(show::data_file_problem(show.dir.path(), name), problem) << name;
}

TEST(MainSequence, MissingOrShortSceneFilesStopTheProgramBeforeAnythingStarts) {
  struct Case {
    const char* file;
    long size;  // -1: removed
    std::string message;
  };
  const Case cases[] = {
      {"tonvex.001", -1, "tonvex: tonvex.001: No such file or directory\n"},
      {"tonvex.003", 1000, "tonvex: tonvex.003: too short: 1000 of 262144 bytes\n"},
      {"tonvex.007", 191'999, "tonvex: tonvex.007: too short: 191999 of 192000 bytes\n"},
  };
  for (const Case& c : cases) {
    FixtureShow show;
    if (c.size < 0)
      std::remove(show.dir.file(c.file).c_str());
    else
      std::filesystem::resize_file(show.dir.file(c.file), static_cast<std::uintmax_t>(c.size));
    const host::HeadlessResult r = show.run();
    EXPECT_EQ(r.status, 1) << c.file;
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.files_opened.empty()) << "nothing may start: " << c.file;
  }
}

// The kit's words, then the file with its folder, in the running program's name (the recorder's own too).
TEST(MainSequence, AMissingModuleIsAKitErrorInTextMode) {
  for (const char* program : {"tonvex", "tonvex-capture"}) {
    FixtureShow show;
    std::remove(show.dir.file("tonvex.xm").c_str());
    host::HeadlessOptions options;
    options.folder = show.dir.path();
    options.program = program;
    std::vector<std::uint8_t> modes;
    options.on_mode = [&](std::uint8_t m) { modes.push_back(m); };
    const host::HeadlessResult r = host::run_headless(options);
    EXPECT_EQ(r.status, 255);
    EXPECT_EQ(r.err, "MIDAS Error: File does not exist\n" + std::string(program) + ": the module: " +
                         show.dir.file("tonvex.xm") + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(modes.empty());
  }
}

// An output that notes, when the music is stopped, where vector 9 points.
class WatchingOutput : public kit::NoSoundOutput {
 public:
  explicit WatchingOutput(pc::Vector* at_stop) : at_stop_(at_stop) {}
  void stop() override {
    *at_stop_ = pc::dpmi_get_pm_vector(9);
    kit::NoSoundOutput::stop();
  }

 private:
  pc::Vector* at_stop_;
};

TEST(MainSequence, TablesComeBeforeTheMusicAndTheKeyboardIsRestoredBeforeItStops) {
  FixtureShow show;
  host::HeadlessOptions options;
  options.folder = show.dir.path();
  options.keys = {{time_of_mark(4) - 300 * pc::kMilli, 0x01}};
  // The tables are cleared first; when the kit opens the module they must be built.
  std::memset(gfx::cos_table, 0, sizeof gfx::cos_table);
  std::memset(gfx::tunnel_map, 0, sizeof gfx::tunnel_map);
  bool tables_built_at_load = false;
  options.on_event = [&](const pc::ShowEvent& e) {
    if (e == pc::ShowEvent{pc::ShowEvent::Kind::open, "tonvex.xm"}) tables_built_at_load = gfx::cos_table[0] == 256 && gfx::tunnel_map[0] != 0;
  };
  pc::Vector at_stop{}, bios{};
  options.kit_config.devices = {"watching"};
  options.kit_config.open_device = [&](const kit::Settings&, std::string&) {
    bios = pc::dpmi_get_pm_vector(9);  // initialise comes before the show's handler is installed
    return std::make_unique<WatchingOutput>(&at_stop);
  };
  const host::HeadlessResult r = host::run_headless(options);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(tables_built_at_load);
  EXPECT_EQ(bios.selector, pc::kBiosSelector);
  EXPECT_EQ(at_stop, bios);
}

TEST(MainSequence, TheTunnelTextureHoldsItsImageTwiceWhileSceneThreeRuns) {
  FixtureShow show;
  host::HeadlessOptions options;
  options.folder = show.dir.path();
  options.keys = {{time_of_mark(20) - 300 * pc::kMilli, 0x01}};
  int frames_checked = 0;
  bool halves_equal = true;
  options.on_frame = [&](const pc::DisplayedFrame&) {
    if (!show::tunnel_texture) return;
    ++frames_checked;
    halves_equal = halves_equal && std::memcmp(show::tunnel_texture, show::tunnel_texture + 65'536, 65'536) == 0;
  };
  const host::HeadlessResult r = host::run_headless(options);
  EXPECT_EQ(r.status, 0);
  EXPECT_GT(frames_checked, 0);
  EXPECT_TRUE(halves_equal);
}

}  // namespace
