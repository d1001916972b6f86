// The whole show, recorded on the data that `make` generates, read back from the recorder's log: the
// order of files, marks, mode sets and the banner; ESC inside each scene; the still points, where a
// displayed frame is exactly one of the pictures in its palette; and how long the screen stays black or
// frozen where one scene hands over to the next.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "host/capture/capture.h"
#include "host/capture/log.h"
#include "host/capture/log_reader.h"
#include "scenes/palettes.h"
#include "show/sequence.h"
#include "state/data_files.h"
#include "support/temp_dir.h"
#include "support/whole_show_log.h"

namespace {

// Each scene's awaited marks, in the order it waits for them.
const std::vector<std::vector<std::int64_t>> kSceneMarks = {
    {1, 2, 3},
    {4, 5, 6, 7},
    {9, 18},
    {20, 22},
    {23, 32},
    {33, 34, 35, 36, 38, 40, 48, 50, 52, 53},
    {54, 55, 56, 57, 64, 65},
};

struct ShowRun {
  host::CaptureOutcome outcome;
  std::vector<host::LogLine> lines;
  // Index of the line of "open tonvex.00k" for k = 1..7 (0: the module); -1 if never opened.
  std::vector<std::ptrdiff_t> opened = std::vector<std::ptrdiff_t>(8, -1);
  std::ptrdiff_t banner = -1;

  // The lines of scene k: from its file's opening to the next file's, or to the banner.
  std::pair<std::ptrdiff_t, std::ptrdiff_t> scene_lines(int k) const {
    std::ptrdiff_t end = banner;
    for (int next = k + 1; next <= 7; ++next)
      if (opened[static_cast<std::size_t>(next)] >= 0) {
        end = opened[static_cast<std::size_t>(next)];
        break;
      }
    return {opened[static_cast<std::size_t>(k)], end};
  }
  pc::Nanos time_of(std::ptrdiff_t line) const { return lines[static_cast<std::size_t>(line)].number("t"); }
};

// Finds the files' openings and the banner in a run's lines.
void index_lines(ShowRun& run) {
  for (std::size_t i = 0; i < run.lines.size(); ++i) {
    const host::LogLine& l = run.lines[i];
    if (l.is_event("open")) {
      const std::string file = l.text("file");
      const int k = file == show::kModuleFile ? 0 : file.back() - '0';
      EXPECT_EQ(run.opened[static_cast<std::size_t>(k)], -1) << file << " opened twice";
      run.opened[static_cast<std::size_t>(k)] = static_cast<std::ptrdiff_t>(i);
    }
    if (l.is_event("banner")) run.banner = static_cast<std::ptrdiff_t>(i);
  }
}

// A run recorded here, with what the recorder says of it.
ShowRun record(std::optional<pc::Nanos> esc_at = std::nullopt) {
  testing_support::TempDir dir;
  host::CaptureOptions o = testing_support::show_log_options(TONVEX_SHOW_DATA, dir.file("log.jsonl"));
  o.esc_at = esc_at;
  ShowRun run;
  run.outcome = host::capture_show(o);
  std::string error;
  EXPECT_TRUE(host::read_log(o.log, run.lines, error)) << error;
  index_lines(run);
  return run;
}

// The show running by itself, as the recorder's log has it (recorded once for all the tests that read it).
const ShowRun& full_show() {
  static const ShowRun run = [] {
    ShowRun r;
    std::string error;
    EXPECT_TRUE(host::read_log(testing_support::whole_show_log(TONVEX_SHOW_DATA), r.lines, error)) << error;
    index_lines(r);
    return r;
  }();
  return run;
}

std::vector<std::string> files_in_order(const ShowRun& run) {
  std::vector<std::string> files;
  for (const auto& l : run.lines)
    if (l.is_event("open")) files.push_back(l.text("file"));
  return files;
}

std::vector<std::string> expected_files(int scenes) {
  std::vector<std::string> files = {show::kModuleFile};
  for (int k = 0; k < scenes; ++k) files.push_back(show::kDataFiles[k].name);
  return files;
}

// The banner is the show's whole output, and the log ends with it and a status of 0.
void expect_orderly_end(const ShowRun& run) {
  const host::HeadlessResult& show = run.outcome.show;
  EXPECT_EQ(show.status, 0) << show.err;
  EXPECT_EQ(show.out, show::kBanner);
  EXPECT_EQ(show.blocks_outstanding, 0u);
  ASSERT_GE(run.lines.size(), 2u);
  EXPECT_TRUE(run.lines[run.lines.size() - 2].is_event("banner"));
  EXPECT_TRUE(run.lines.back().is_event("exit"));
  EXPECT_EQ(run.lines.back().number("status"), 0);
}

TEST(WholeShow, RunsFromTheFirstMarkToTheBanner) {
  const ShowRun run = record();
  ASSERT_TRUE(run.outcome.written);
  expect_orderly_end(run);
  EXPECT_FALSE(run.outcome.show.limit_reached) << "the show did not end by itself within 15 minutes";
  EXPECT_EQ(files_in_order(run), expected_files(7));
  EXPECT_EQ(run.outcome.show.files_opened, expected_files(7));
}

TEST(WholeShow, EveryAwaitedMarkIsTakenInItsScene) {
  // A scene's first mark may come while the scene before it is still finishing (its value stays until
  // the next mark); every later one is taken while the scene runs, in the scene's order.
  const ShowRun& run = full_show();
  for (int k = 1; k <= 7; ++k) {
    SCOPED_TRACE("scene " + std::to_string(k));
    const auto [begin, end] = run.scene_lines(k);
    ASSERT_GE(begin, 0);
    const auto& marks = kSceneMarks[static_cast<std::size_t>(k - 1)];
    std::size_t next = 1;
    for (std::ptrdiff_t i = begin; i < end && next < marks.size(); ++i) {
      const host::LogLine& l = run.lines[static_cast<std::size_t>(i)];
      if (l.is_event("mark") && l.number("value") == marks[next]) ++next;
    }
    EXPECT_EQ(next, marks.size()) << "mark " << (next < marks.size() ? marks[next] : -1) << " not taken in order";
  }
}

TEST(WholeShow, ModeIsSetToGraphicsByScene1AndToTextAtTheEndOfScene7) {
  const ShowRun& run = full_show();
  std::vector<std::pair<std::string, std::ptrdiff_t>> modes;
  for (std::size_t i = 0; i < run.lines.size(); ++i)
    if (run.lines[i].is_event("mode")) modes.emplace_back(run.lines[i].text("mode"), static_cast<std::ptrdiff_t>(i));
  // Scene 7 sets text mode at its end, and the sequencer once more before the banner.
  ASSERT_EQ(modes.size(), 3u);
  EXPECT_EQ(modes[0].first, "13h");
  EXPECT_GT(modes[0].second, run.opened[1]);
  EXPECT_LT(modes[0].second, run.opened[2]);
  EXPECT_EQ(modes[1].first, "03h");
  EXPECT_GT(modes[1].second, run.opened[7]);
  // ... after scene 7's last mark.
  std::ptrdiff_t last_mark = -1;
  for (std::size_t i = 0; i < run.lines.size(); ++i)
    if (run.lines[i].is_event("mark") && run.lines[i].number("value") == 65) last_mark = static_cast<std::ptrdiff_t>(i);
  EXPECT_GT(modes[1].second, last_mark);
  EXPECT_EQ(modes[2].first, "03h");
  EXPECT_LT(modes[2].second, run.banner);
}

// ---- ESC inside each scene ----

class EscInScene : public testing::TestWithParam<int> {};

TEST_P(EscInScene, EndsTheShowAtTheScenesNextTest) {
  const int k = GetParam();
  const ShowRun& full = full_show();
  const auto [begin, end] = full.scene_lines(k);
  ASSERT_GE(begin, 0);
  // Halfway through the scene, as the full show ran it.
  const pc::Nanos esc = (full.time_of(begin) + full.time_of(end)) / 2;
  const ShowRun run = record(esc);
  expect_orderly_end(run);
  EXPECT_EQ(files_in_order(run), expected_files(k));
  std::ptrdiff_t pressed = -1;
  for (std::size_t i = 0; i < run.lines.size(); ++i)
    if (run.lines[i].is_event("esc")) pressed = static_cast<std::ptrdiff_t>(i);
  ASSERT_GE(pressed, 0);
  EXPECT_EQ(run.lines[static_cast<std::size_t>(pressed)].text("cause"), "");
  // Every scene tests the flag at least once in 17 displayed frames (a flip-book step is 8 frames, a
  // banner's flash 8 more), so the show is over well within a quarter of a second.
  EXPECT_LT(run.time_of(static_cast<std::ptrdiff_t>(run.lines.size()) - 1) - run.time_of(pressed),
            250 * pc::kMilli);
}

INSTANTIATE_TEST_SUITE_P(Scenes, EscInScene, testing::Range(1, 8),
                         [](const testing::TestParamInfo<int>& p) { return "Scene" + std::to_string(p.param); });

// ---- still points ----

std::vector<std::uint8_t> data_file(const char* name) {
  std::ifstream f(std::string(TONVEX_SHOW_DATA) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

std::string hash_of(const std::uint8_t* p, std::size_t n) { return host::hash_hex(host::fnv1a64(p, n)); }

struct Still {
  const char* name;
  int scene;
  std::size_t offset;  // of the picture in the scene's file
  const std::uint8_t* palette;
};

const Still kStills[] = {
    {"Scene1Picture1", 1, 0, scenes::scene1_palette_1},
    {"Scene1Picture2", 1, 64'000, scenes::scene1_palette_2},
    {"Scene2Picture1", 2, 0, scenes::scene2_palette_1},
    {"Scene2Picture2", 2, 64'000, scenes::scene2_palette_2},
    {"Scene6Picture", 6, 6 * 10'000 + 6 * 16'000, scenes::scene6_palette},
    {"Scene7Picture1", 7, 0, scenes::scene7_palette_1},
    {"Scene7Picture2", 7, 64'000, scenes::scene7_palette_2},
    {"Scene7Picture3", 7, 128'000, scenes::scene7_palette_3},
};

class StillPoint : public testing::TestWithParam<Still> {};

// The fades end exactly on their palettes, and a picture is written while it cannot be seen: so the first
// frame of the scene that shows the palette in the DAC is the end of the fade-in, and it shows the picture
// and nothing else.
TEST_P(StillPoint, TheFadeInEndsOnThePictureInItsPalette) {
  const Still& still = GetParam();
  const ShowRun& run = full_show();
  const auto file = data_file(show::kDataFiles[still.scene - 1].name);
  ASSERT_GE(file.size(), still.offset + pc::kFrameBytes);
  const std::string picture = hash_of(file.data() + still.offset, pc::kFrameBytes);
  const std::string palette = hash_of(still.palette, pc::kPaletteBytes);
  const auto [begin, end] = run.scene_lines(still.scene);
  ASSERT_GE(begin, 0);
  const host::LogLine* first = nullptr;
  for (std::ptrdiff_t i = begin; i < end && !first; ++i) {
    const host::LogLine& l = run.lines[static_cast<std::size_t>(i)];
    if (l.is_frame() && l.text("dac") == palette) first = &l;
  }
  ASSERT_NE(first, nullptr) << "no frame of scene " << still.scene << " shows the palette";
  EXPECT_EQ(first->text("vram"), picture) << "frame " << first->number("frame");
  EXPECT_EQ(first->text("mode"), "13h");
}

INSTANTIATE_TEST_SUITE_P(Pictures, StillPoint, testing::ValuesIn(kStills),
                         [](const testing::TestParamInfo<Still>& p) { return std::string(p.param.name); });

// Scene 5 shows its pictures whole: each step of the flip-book is one of the sixteen, in its palette.
TEST(StillPointFlipBook, EveryFrameInThePaletteIsOneOfTheSixteenPictures) {
  const ShowRun& run = full_show();
  const auto file = data_file(show::kDataFiles[4].name);
  ASSERT_EQ(file.size(), 16 * pc::kFrameBytes);
  std::set<std::string> pictures;
  for (std::size_t i = 0; i < 16; ++i) pictures.insert(hash_of(file.data() + i * pc::kFrameBytes, pc::kFrameBytes));
  const std::string palette = hash_of(scenes::scene5_palette, pc::kPaletteBytes);
  const auto [begin, end] = run.scene_lines(5);
  ASSERT_GE(begin, 0);
  std::set<std::string> shown;
  std::size_t frames = 0;
  for (std::ptrdiff_t i = begin; i < end; ++i) {
    const host::LogLine& l = run.lines[static_cast<std::size_t>(i)];
    if (!l.is_frame() || l.text("dac") != palette) continue;
    ++frames;
    // The frames between the palette and the first picture still show the scene before.
    if (!shown.empty() || pictures.count(l.text("vram"))) {
      EXPECT_TRUE(pictures.count(l.text("vram"))) << "frame " << l.number("frame");
      shown.insert(l.text("vram"));
    }
  }
  EXPECT_GT(frames, 8u);
  EXPECT_GE(shown.size(), 2u);
}

// ---- the joins, as a viewer sees them ----

// What a displayed frame shows: black (the DAC all black, or a cleared screen whose colour 0 is black),
// scene 3's cleared dark red, or a picture.
enum class Look { black, dark_red, picture };

TEST(WholeShow, JoinsAreShortBlackOrFrozenHolds) {
  const ShowRun& run = full_show();
  const std::vector<std::uint8_t> zeros(pc::kFrameBytes, 0);
  const std::string black_dac = hash_of(zeros.data(), pc::kPaletteBytes);
  const std::string cleared = hash_of(zeros.data(), pc::kFrameBytes);
  const double frame = 1.0 / 70.086;
  struct Run {
    Look look;
    double from, to;
    std::ptrdiff_t first, last;  // log lines
  };
  std::vector<Run> runs;
  std::string previous;
  for (std::size_t i = 0; i < run.lines.size(); ++i) {
    const host::LogLine& l = run.lines[i];
    if (!l.is_frame()) continue;
    const bool in_scene3 = static_cast<std::ptrdiff_t>(i) > run.opened[3] && static_cast<std::ptrdiff_t>(i) < run.opened[4];
    const Look look = l.text("dac") == black_dac          ? Look::black
                      : l.text("vram") != cleared         ? Look::picture
                      : in_scene3                         ? Look::dark_red
                                                          : Look::black;
    const std::string seen = l.text("vram") + l.text("dac");
    const double t = static_cast<double>(l.number("t")) / 1e9;
    // A run goes on while the look is black or dark red, or while a picture stays the same.
    if (!runs.empty() && runs.back().look == look && (look != Look::picture || seen == previous)) {
      runs.back().to = t + frame;
      runs.back().last = static_cast<std::ptrdiff_t>(i);
    } else {
      runs.push_back({look, t, t + frame, static_cast<std::ptrdiff_t>(i), static_cast<std::ptrdiff_t>(i)});
    }
    previous = seen;
  }
  double black = 0;
  int joins = 0;
  for (const Run& r : runs) {
    const double length = r.to - r.from;
    // The scene file opened during the run (on the show's machine loading takes no time): a join.
    int opened = 0;
    for (int k = 2; k <= 7; ++k)
      if (run.opened[static_cast<std::size_t>(k)] >= r.first - 2 && run.opened[static_cast<std::size_t>(k)] <= r.last)
        opened = k;
    SCOPED_TRACE("a run from " + std::to_string(r.from) + " s, " + std::to_string(length) + " s long");
    // Every join at most 0.7 s, so that none reads as loading or a hang.
    if (r.look == Look::black) {
      black += length;
      EXPECT_LE(length, 0.7);
    } else if (r.look == Look::dark_red) {
      EXPECT_LE(length, 0.7);
    } else if (opened) {
      ++joins;
      EXPECT_LE(length, 0.7) << "a frozen frame into scene " << opened;
    }
  }
  EXPECT_LE(black, 12.0);
  // The two joins without a fade: into scene 6 and into scene 7.
  EXPECT_EQ(joins, 2);
}

// ---- what nobody hears ----

std::vector<std::uint8_t> file_bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// Recorded without a sound file, the music is not mixed at all (nobody hears it); with one, it is. Either
// way the show sees the same marks at the same moments: the log is the same to the byte.
TEST(WholeShow, TheLogIsTheSameWhetherTheSoundIsRecordedOrNot) {
  testing_support::TempDir dir;
  host::CaptureOptions o = testing_support::show_log_options(TONVEX_SHOW_DATA, dir.file("silent.jsonl"));
  o.until = 20 * pc::kSecond;
  ASSERT_TRUE(host::capture_show(o).written);
  o.log = dir.file("heard.jsonl");
  o.audio = dir.file("heard.wav");
  ASSERT_TRUE(host::capture_show(o).written);
  const std::vector<std::uint8_t> silent = file_bytes(dir.file("silent.jsonl"));
  ASSERT_GT(silent.size(), 0u);
  EXPECT_TRUE(silent == file_bytes(dir.file("heard.jsonl"))) << "the logs differ";
  // ... and what was recorded is the music, not the silence of muted voices: 16-bit samples, loud.
  const std::vector<std::uint8_t> wav = file_bytes(o.audio);
  ASSERT_GT(wav.size(), 44u + 20u * 44100u * 4u / 2u);
  int loudest = 0;
  for (std::size_t i = 44; i + 1 < wav.size(); i += 2)
    loudest = std::max(loudest, std::abs(static_cast<int>(static_cast<std::int16_t>(wav[i] | wav[i + 1] << 8))));
  EXPECT_GT(loudest, 4096);
}

}  // namespace
