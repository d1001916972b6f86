// Ends that do not come from the show itself: the host's time limit, which stops the show wherever it is
// (scene 1's wait for its first mark tests no ESC), and a scene file that reads short at its loader. Each
// shuts down in order: what the loader held is freed, the keyboard vector restored, the music stopped and
// the kit closed, text mode, and then the banner (the host's end) or the file's line (the failure).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/fixtures.h"
#include "host/headless.h"
#include "host/way_out.h"
#include "kit/no_sound.h"
#include "pc/pc.h"
#include "show/sequence.h"
#include "state/data_files.h"
#include "support/temp_dir.h"
#include "support/timing.h"

namespace {

using testing_support::TempDir;
constexpr pc::Nanos kMarkGap = 16 * testing_support::kRow;

// The kit's first stop of its output (the music's stop, or the close of a kit whose music never
// started), as a step among the show's events.
class NotingOutput : public kit::NoSoundOutput {
 public:
  explicit NotingOutput(std::vector<std::string>& steps) : NoSoundOutput(nullptr), steps_(steps) {}
  void stop() override {
    if (!stopped_)
      steps_.push_back(pc::dpmi_get_pm_vector(9).selector == pc::kBiosSelector ? "sound stopped, keyboard restored"
                                                                                : "sound stopped, keyboard still ours");
    stopped_ = true;
    NoSoundOutput::stop();
  }

 private:
  std::vector<std::string>& steps_;
  bool stopped_ = false;
};

struct ShowRun {
  host::HeadlessResult result;
  std::vector<std::string> steps;  // events, mode sets and the music's stop, in order
  std::uint8_t last_mode = 0;
};

struct Show {
  TempDir dir;
  explicit Show(const std::vector<int>& marks) {
    fixtures::write_pictures(dir.path());
    xm::write_file(fixtures::marks_module(marks), dir.file("tonvex.xm"));
  }
  ShowRun run(pc::Nanos limit, const std::function<void(const std::string&)>& on_event = {}) const {
    ShowRun run;
    host::HeadlessOptions options;
    options.folder = dir.path();
    options.limit = limit;
    options.on_event = [&](const pc::ShowEvent& e) {
      run.steps.push_back(e.text());
      if (on_event) on_event(e.text());
    };
    options.on_mode = [&](std::uint8_t m) {
      run.steps.push_back("mode " + std::to_string(m));
      run.last_mode = m;
    };
    options.kit_config.devices = {"noting"};
    options.kit_config.open_device = [&](const kit::Settings&, std::string&) {
      return std::make_unique<NotingOutput>(run.steps);
    };
    run.result = host::run_headless(options);
    return run;
  }
};

// The steps from `first` on, for comparing the order of a shut-down.
std::vector<std::string> from(const std::vector<std::string>& steps, const std::string& first) {
  const auto it = std::find(steps.begin(), steps.end(), first);
  return {it, steps.end()};
}

std::vector<std::string> scene_files_opened(const host::HeadlessResult& r) {
  std::vector<std::string> files;
  for (const std::string& f : r.files_opened)
    if (f != show::kModuleFile) files.push_back(f);
  return files;
}

TEST(HostLimit, EndsAShowWaitingForAMarkThatNeverComesInOrder) {
  Show show({100, 2, 3});  // no mark 1: scene 1 waits for ever, testing no ESC
  const ShowRun run = show.run(5 * pc::kSecond);
  const host::HeadlessResult& r = run.result;
  EXPECT_EQ(r.status, host::kEndedByHost);
  EXPECT_TRUE(r.limit_reached);
  EXPECT_EQ(r.out, show::kBanner);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.blocks_outstanding, 0u);
  EXPECT_EQ(scene_files_opened(r), std::vector<std::string>{"tonvex.001"});
  EXPECT_LT(r.end_time, 5 * pc::kSecond + 50 * pc::kMilli);
  EXPECT_EQ(run.last_mode, pc::kModeText);
  const std::vector<std::string> shut_down = {"limit", "stopped", "sound stopped, keyboard restored", "mode 3",
                                              "banner", "exit 3"};
  EXPECT_EQ(from(run.steps, "limit"), shut_down);
}

TEST(HostLimit, StopsTheShowWhereverItIs) {
  // The fixture's marks 16 rows apart: the limit in start-up (before the music plays), and in scenes 1,
  // 3, 5 and 7. Whatever was set up is taken down; nothing is
  // left on the heap, no later file is opened, and the banner ends it.
  std::vector<int> marks = {100};
  marks.insert(marks.end(), fixtures::kAwaitedMarks.begin(), fixtures::kAwaitedMarks.end());
  Show show(marks);
  const struct {
    pc::Nanos limit;
    int scenes_opened;
  } cases[] = {{0, 0}, {kMarkGap + 500 * pc::kMilli, 1}, {8 * kMarkGap + 300 * pc::kMilli, 3},
               {12 * kMarkGap + 300 * pc::kMilli, 5}, {24 * kMarkGap + 100 * pc::kMilli, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    const ShowRun run = show.run(c.limit);
    const host::HeadlessResult& r = run.result;
    EXPECT_EQ(r.status, host::kEndedByHost);
    EXPECT_EQ(r.out, show::kBanner);
    EXPECT_EQ(r.blocks_outstanding, 0u);
    EXPECT_EQ(scene_files_opened(r).size(), static_cast<std::size_t>(c.scenes_opened));
    EXPECT_EQ(run.last_mode, pc::kModeText);
    EXPECT_EQ(from(run.steps, "stopped"),
              (std::vector<std::string>{"stopped", "sound stopped, keyboard restored", "mode 3", "banner", "exit 3"}));
  }
}

TEST(HostLimit, AShowThatEndsByItselfBeforeTheLimitEndsWithZero) {
  std::vector<int> marks = {100};
  marks.insert(marks.end(), fixtures::kAwaitedMarks.begin(), fixtures::kAwaitedMarks.end());
  Show whole(marks);
  const ShowRun run = whole.run(10 * 60 * pc::kSecond);
  EXPECT_EQ(run.result.status, 0);
  EXPECT_FALSE(run.result.limit_reached);
  EXPECT_EQ(std::count(run.steps.begin(), run.steps.end(), "stopped"), 0);
}

TEST(LoaderFailure, AFileCutShortAfterTheCheckEndsTheProgramInOrderNamingIt) {
  std::vector<int> marks = {100};
  marks.insert(marks.end(), fixtures::kAwaitedMarks.begin(), fixtures::kAwaitedMarks.end());
  Show show(marks);
  // tonvex.003 passes the check, then loses its last image before its loader opens it.
  const ShowRun run = show.run(10 * 60 * pc::kSecond, [&](const std::string& e) {
    if (e == "open tonvex.003") std::filesystem::resize_file(show.dir.file("tonvex.003"), 200'000);
  });
  const host::HeadlessResult& r = run.result;
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tonvex: " + show.dir.file("tonvex.003") + ": cut short (read 199936 of 262144 bytes)\n");
  EXPECT_EQ(r.out, "") << "no banner after a failure";
  EXPECT_EQ(r.blocks_outstanding, 0u);
  EXPECT_EQ(scene_files_opened(r), (std::vector<std::string>{"tonvex.001", "tonvex.002", "tonvex.003"}));
  EXPECT_EQ(run.last_mode, pc::kModeText);
  EXPECT_EQ(from(run.steps, "open tonvex.003"),
            (std::vector<std::string>{"open tonvex.003", "sound stopped, keyboard restored", "mode 3", "exit 1"}));
}

TEST(LoaderFailure, AFileGoneAfterTheCheckIsNamedWithTheSystemsReason) {
  std::vector<int> marks = {100};
  marks.insert(marks.end(), fixtures::kAwaitedMarks.begin(), fixtures::kAwaitedMarks.end());
  Show show(marks);
  const ShowRun run = show.run(10 * 60 * pc::kSecond, [&](const std::string& e) {
    if (e == "open tonvex.002") std::filesystem::remove(show.dir.file("tonvex.002"));
  });
  EXPECT_EQ(run.result.status, 1);
  EXPECT_EQ(run.result.err, "tonvex: " + show.dir.file("tonvex.002") + ": No such file or directory (read 0 of 128000 bytes)\n");
  EXPECT_EQ(run.result.blocks_outstanding, 0u);
}

}  // namespace
