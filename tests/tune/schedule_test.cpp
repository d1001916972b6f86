// The schedule of the marks: computed from the module the way the player plays it, and checked against
// what the scenes do between their waits and against what the viewer sees at the joins.
#include <gtest/gtest.h>

#include <xmp.h>

#include <cmath>
#include <functional>
#include <string>

#include "fixtures/fixtures.h"
#include "kit/sync_scan.h"
#include "tune/compose.h"
#include "tune/instruments.h"
#include "tune/schedule.h"

namespace {

const xm::Module& tune_module() {
  static const xm::Module m = tune::compose();
  return m;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

TEST(TuneSchedule, TheShowCanFollowTheTune) {
  const tune::Schedule s = tune::check_schedule(tune_module());
  EXPECT_TRUE(s.ok()) << joined(s.findings);
  // Every join is measured: the start, five black joins and fades inside scenes, the dark red before the
  // tunnel and the two joins without a fade.
  int holds = 0;
  for (const tune::WaitReport& w : s.waits)
    if (w.screen != tune::Screen::shown) {
      ++holds;
      EXPECT_GT(w.hold_seconds, 0.0) << "mark " << w.value;
      EXPECT_LE(w.hold_seconds, w.hold_limit + 1e-9) << "mark " << w.value;
    }
  EXPECT_EQ(holds, 11);
  EXPECT_LE(s.black_seconds, tune::kBlackTotal);
  EXPECT_LE(std::abs(s.flipbook_drift_seconds), tune::kFlipBookDriftFrames / 70.086);
  // From the start to the end of the last scene: a piece of two and a half to four minutes, and the song
  // goes on a little after it.
  EXPECT_GT(s.show_end_seconds, 150.0);
  EXPECT_LT(s.show_end_seconds, 240.0);
  EXPECT_GT(s.song_seconds, s.show_end_seconds);
}

TEST(TuneSchedule, EveryJoinsMarginsFitInItsLimit) {
  // The earliest a join's mark may come (its phase and the margin) leaves a hold within the limit, so a
  // tune can keep every join short on the slowest disk.
  for (const tune::ShowWait& w : tune::show_waits()) {
    if (w.screen == tune::Screen::shown) continue;
    const double shortest = w.phase_seconds + tune::kMarkMargin + w.first_seconds - w.visible_seconds;
    EXPECT_LE(shortest, w.screen == tune::Screen::still ? tune::kStillLimit : tune::kHoldLimit) << w.phase;
  }
}

// ---- deliberately bad schedules, made by editing the tune ----

struct Place {
  int pattern = -1, row = -1, channel = -1;
};

Place find_mark(const xm::Module& m, int value) {
  for (int p = 0; p < static_cast<int>(m.patterns.size()); ++p)
    for (int r = 0; r < m.patterns[p].rows; ++r)
      for (int c = 0; c < m.channels; ++c) {
        const xm::Cell& cell = m.patterns[p].at(r, c);
        if (cell.effect == xm::kEffectSync && cell.param == value) return {p, r, c};
      }
  return {};
}

void remove_mark(xm::Module& m, int value) {
  const Place at = find_mark(m, value);
  ASSERT_GE(at.pattern, 0) << value;
  xm::Cell& c = m.patterns[at.pattern].at(at.row, at.channel);
  c.effect = c.param = 0;
}

// Makes the row `rows` rows after mark `anchor` last `extra` rows longer (a pattern delay in the mark
// channel): everything after it comes later.
void delay_after(xm::Module& m, int anchor, int rows, int extra) {
  const Place at = find_mark(m, anchor);
  ASSERT_GE(at.pattern, 0) << anchor;
  ASSERT_LT(at.row + rows, m.patterns[at.pattern].rows);
  xm::Cell& c = m.patterns[at.pattern].at(at.row + rows, at.channel);
  ASSERT_EQ(c.effect, 0);
  c.effect = xm::effect_letter('E');
  c.param = static_cast<std::uint8_t>(0xE0 | extra);
}

// Puts mark `value` `rows` rows after mark `anchor`, in the anchor's pattern, and takes it from where it was.
void move_mark(xm::Module& m, int value, int anchor, int rows) {
  remove_mark(m, value);
  const Place at = find_mark(m, anchor);
  ASSERT_LT(at.row + rows, m.patterns[at.pattern].rows);
  xm::Cell& c = m.patterns[at.pattern].at(at.row + rows, at.channel);
  c.effect = xm::kEffectSync;
  c.param = static_cast<std::uint8_t>(value);
}

// Every speed (F below 0x20) times `times` over `over`, rounded: the whole tune slower or faster.
void scale_speed(xm::Module& m, int times, int over) {
  for (xm::Pattern& p : m.patterns)
    for (xm::Cell& c : p.cells)
      if (c.effect == xm::effect_letter('F') && c.param && c.param < 0x20)
        c.param = static_cast<std::uint8_t>((c.param * times + over / 2) / over);
  m.speed = (m.speed * times + over / 2) / over;
}

struct BadCase {
  const char* name;
  std::function<void(xm::Module&)> edit;
  const char* finding;  // a piece of the finding that names the fault
};

class TuneScheduleFails : public ::testing::TestWithParam<BadCase> {};

TEST_P(TuneScheduleFails, OnABadSchedule) {
  xm::Module m = tune_module();
  GetParam().edit(m);
  const tune::Schedule s = tune::check_schedule(m);
  EXPECT_FALSE(s.ok());
  EXPECT_NE(joined(s.findings).find(GetParam().finding), std::string::npos) << joined(s.findings);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TuneScheduleFails,
    ::testing::Values(
        // 8 rows = 0.92 s: scene 1 is still fading its first picture in (0.92 s) and has no margin.
        BadCase{"MarkTooSoonAfterAFadeIn", [](xm::Module& m) { move_mark(m, 2, 1, 8); },
                "mark 2 at 1.49 s comes less than 0.5 s after the end of scene 1's fade-in"},
        // 2 rows = 0.23 s: inside the 16-frame fade from white.
        BadCase{"MarkDuringTheWhiteFlash", [](xm::Module& m) { move_mark(m, 3, 2, 2); }, "mark 3 at"},
        // Four rows after the sway ends, scene 5 is still reading its megabyte of pictures (or has only
        // just read it).
        BadCase{"MarkWhileTheNextSceneLoads", [](xm::Module& m) { move_mark(m, 23, 22, 4); },
                "scene 5's loading"},
        // 4 rows after a banner's first frame the flash of 8 frames is over, but the margin is not.
        BadCase{"MarkTooSoonAfterABannerFlash",
                [](xm::Module& m) {
                  remove_mark(m, 37);
                  move_mark(m, 38, 36, 4);
                },
                "mark 38 at"},
        BadCase{"AwaitedMarkMissing", [](xm::Module& m) { remove_mark(m, 54); }, "awaited mark 54 never comes"},
        // A mark the scenes skip, two rows after an awaited one: 36 is current for only 0.23 s.
        BadCase{"AwaitedMarkNotHeldLongEnough", [](xm::Module& m) { move_mark(m, 37, 36, 2); },
                "mark 36 at 109.85 s is current for only 0.23 s"},
        BadCase{"MarksOutOfSceneOrder",
                [](xm::Module& m) {
                  const Place four = find_mark(m, 4), five = find_mark(m, 5);
                  m.patterns[four.pattern].at(four.row, four.channel).param = 5;
                  m.patterns[five.pattern].at(five.row, five.channel).param = 4;
                },
                "does not rise"},
        // Nearly twice the tempo: every phase between the marks is about half as long; the fades are not.
        BadCase{"TempoTooFast", [](xm::Module& m) { scale_speed(m, 1, 2); }, "comes less than 0.5 s after"},
        // Half the tempo: every join is twice as long.
        BadCase{"TempoTooSlow", [](xm::Module& m) { scale_speed(m, 2, 1); }, "the screen stays black for"},
        // Two rows more between scene 1's fade-out and scene 2: black for 0.80 s.
        BadCase{"BlackTooLongAtAJoin", [](xm::Module& m) { delay_after(m, 3, 4, 2); },
                "the screen stays black for 0.80 s before mark 4"},
        // Inside scene 2, between its two pictures.
        BadCase{"BlackTooLongBetweenTwoPictures", [](xm::Module& m) { delay_after(m, 5, 4, 2); },
                "the screen stays black for 0.80 s before mark 6"},
        BadCase{"DarkRedTooLongBeforeTheTunnel", [](xm::Module& m) { delay_after(m, 7, 4, 2); },
                "the screen stays dark red for 0.82 s before mark 9"},
        // The flip-book's last picture held a row more: a hitch, not a cut.
        BadCase{"FrozenTooLongWithoutAFade", [](xm::Module& m) { delay_after(m, 32, 2, 1); },
                "the screen stays frozen for 0.80 s before mark 33"},
        BadCase{"FrozenTooLongBeforeTheLastScene", [](xm::Module& m) { delay_after(m, 53, 2, 2); },
                "the screen stays frozen for 0.80 s before mark 54"},
        // The title a row and a half longer than its 8 s.
        BadCase{"TitleHeldTooLong", [](xm::Module& m) { delay_after(m, 1, 4, 12); },
                "the still picture before mark 2 at 8.70 s stays 8.13 s"},
        // The credits 30 rows longer: 7.4 s, where 6 s is the most.
        BadCase{"StillPictureHeldTooLong",
                [](xm::Module& m) {
                  delay_after(m, 54, 4, 15);
                  delay_after(m, 54, 8, 15);
                },
                "the still picture before mark 55"},
        // The flip-book's rows at the tune's own tempo (six ticks at 131 BPM, 114.5 ms): 0.35 ms a row too
        // long, some 80 ms over the flip-book.
        BadCase{"FlipBookRowsLongerThanItsImages",
                [](xm::Module& m) {
                  const Place at = find_mark(m, 23);
                  for (int c = 0; c < m.channels; ++c) {
                    xm::Cell& cell = m.patterns[at.pattern].at(at.row, c);
                    if (cell.effect == xm::effect_letter('F')) cell.param = cell.param < 0x20 ? 6 : 131;
                  }
                },
                "under the flip-book the rows and the images drift 8"},
        // Every channel struck on every row under scene 7's pictures: the busiest music under stills.
        BadCase{"BusiestMusicUnderStills",
                [](xm::Module& m) {
                  for (std::size_t p = static_cast<std::size_t>(find_mark(m, 54).pattern); p < m.patterns.size(); ++p)
                    for (int r = 0; r < m.patterns[p].rows; ++r)
                      for (int c = 0; c < tune::kFxCh; ++c) {
                        xm::Cell& cell = m.patterns[p].at(r, c);
                        cell.note = xm::note("C-4");
                        cell.instrument = tune::kHatClosed;
                      }
                },
                "lie under no effect"}),
    [](const ::testing::TestParamInfo<BadCase>& p) { return std::string(p.param.name); });

// ---- the walk agrees with libxmp on when each mark is heard ----

struct Heard {
  int value;
  double seconds;
};

// Plays the module with libxmp, tick by tick, until it wraps; a mark is heard at the start of its row's
// first tick.
std::vector<Heard> libxmp_marks(const xm::Module& m) {
  std::vector<std::uint8_t> bytes = xm::write(m);
  kit::SyncTable table;
  EXPECT_EQ(kit::scan_sync_marks(bytes.data(), bytes.size(), table), kit::ScanResult::ok);
  std::vector<Heard> heard;
  xmp_context ctx = xmp_create_context();
  EXPECT_EQ(xmp_load_module_from_memory(ctx, bytes.data(), static_cast<long>(bytes.size())), 0);
  EXPECT_EQ(xmp_start_player(ctx, 44100, 0), 0);
  long frames = 0;
  for (int guard = 0; guard < 100000 && xmp_play_frame(ctx) == 0; ++guard) {
    xmp_frame_info info;
    xmp_get_frame_info(ctx, &info);
    if (info.loop_count > 0) break;
    if (info.frame == 0 && table.at(info.pattern, info.row) >= 0)
      heard.push_back({table.at(info.pattern, info.row), static_cast<double>(frames) / 44100.0});
    frames += info.buffer_size / 4;
  }
  xmp_end_player(ctx);
  xmp_release_module(ctx);
  xmp_free_context(ctx);
  return heard;
}

struct FlowCase {
  const char* name;
  std::function<void(xm::Module&)> edit;  // on a module of 16-row patterns with a mark every 4 rows
};

class TuneWalk : public ::testing::TestWithParam<FlowCase> {};

TEST_P(TuneWalk, AgreesWithLibxmp) {
  xm::Module m = fixtures::marks_module({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 4);
  GetParam().edit(m);
  std::vector<Heard> expected = libxmp_marks(m);
  ASSERT_FALSE(expected.empty());
  std::vector<Heard> walked;
  for (const tune::MarkEvent& e : tune::walk(m).marks)
    if (e.first_pass) walked.push_back({e.value, e.seconds});
  ASSERT_EQ(walked.size(), expected.size());
  for (std::size_t i = 0; i < walked.size(); ++i) {
    EXPECT_EQ(walked[i].value, expected[i].value) << i;
    EXPECT_NEAR(walked[i].seconds, expected[i].seconds, 0.002) << "mark " << walked[i].value;
  }
}

TEST(TuneWalk, AgreesWithLibxmpOnTheTune) {
  // libxmp mixes at 44,100 Hz and rounds each tick to whole frames there.
  const std::vector<Heard> expected = libxmp_marks(tune_module());
  std::vector<Heard> walked;
  for (const tune::MarkEvent& e : tune::walk(tune_module(), 44100).marks)
    if (e.first_pass) walked.push_back({e.value, e.seconds});
  ASSERT_EQ(walked.size(), expected.size());
  for (std::size_t i = 0; i < walked.size(); ++i) {
    EXPECT_EQ(walked[i].value, expected[i].value) << i;
    EXPECT_NEAR(walked[i].seconds, expected[i].seconds, 0.005) << "mark " << walked[i].value;
  }
}

void put(xm::Module& m, int pattern, int row, char letter, std::uint8_t param) {
  xm::Cell& c = m.patterns[pattern].at(row, 0);
  c.effect = xm::effect_letter(letter);
  c.param = param;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TuneWalk,
    ::testing::Values(FlowCase{"Plain", [](xm::Module&) {}},
                      FlowCase{"SpeedAndTempoChanges",
                               [](xm::Module& m) {
                                 put(m, 0, 2, 'F', 3);     // speed 3 from row 2
                                 put(m, 1, 5, 'F', 0x96);  // 150 BPM from pattern 1's row 5
                               }},
                      FlowCase{"PatternDelay", [](xm::Module& m) { put(m, 0, 3, 'E', 0xE4); }},
                      FlowCase{"PatternBreakToARow", [](xm::Module& m) { put(m, 0, 6, 'D', 0x08); }},
                      FlowCase{"PositionJump", [](xm::Module& m) { put(m, 0, 9, 'B', 2); }}),
    [](const ::testing::TestParamInfo<FlowCase>& p) { return std::string(p.param.name); });

}  // namespace
