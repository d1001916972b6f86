// The composed tune as a file: the same bytes every time, every awaited mark found by the kit's own scan
// in scene order, mixed by libxmp cleanly, wide and with dynamics (and the sound check finds mixes that
// are not), accepted by a second, independent player; and music that varies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>

#include "fixtures/fixtures.h"
#include "kit/sync_scan.h"
#include "support/temp_dir.h"
#include "tune/compose.h"
#include "tune/instruments.h"
#include "tune/score.h"
#include "tune/schedule.h"
#include "tune/sound_check.h"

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

TEST(TuneModule, TwoCompositionsGiveTheSameBytes) {
  EXPECT_EQ(xm::write(tune::compose()), xm::write(tune_module()));
}

TEST(TuneModule, KitScanFindsEveryAwaitedMarkInSceneOrder) {
  const std::vector<std::uint8_t> bytes = xm::write(tune_module());
  kit::SyncTable table;
  ASSERT_EQ(kit::scan_sync_marks(bytes.data(), bytes.size(), table), kit::ScanResult::ok);
  // Play through the order table once, as the player does (the tune uses no jumps), and keep the
  // marks the scenes wait for.
  const std::vector<int>& awaited = fixtures::kAwaitedMarks;
  std::vector<int> heard, all;
  for (std::uint8_t pattern : tune_module().orders)
    for (int row = 0; row < tune_module().patterns[pattern].rows; ++row) {
      const int v = table.at(pattern, row);
      if (v < 0) continue;
      all.push_back(v);
      if (std::find(awaited.begin(), awaited.end(), v) != awaited.end()) heard.push_back(v);
    }
  EXPECT_EQ(heard, awaited);
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end())) << "the marks the scenes skip come in rising order too";
}

TEST(TuneModule, LibxmpMixesItCleanlyWideAndWithDynamics) {
  const tune::SoundReport r = tune::check_sound(tune_module());
  ASSERT_TRUE(r.loaded);
  EXPECT_TRUE(r.ok()) << joined(r.findings);
  EXPECT_LT(r.peak_dbfs, tune::kPeakLimitDbfs);
  EXPECT_GT(r.loudness_lufs, tune::kLoudnessLowLufs);
  EXPECT_LT(r.loudness_lufs, tune::kLoudnessHighLufs);
  EXPECT_LE(r.correlation, tune::kCorrelationMax);
  EXPECT_GE(r.loudness_range_lu, tune::kLoudnessRangeMinLu);
  // The show stops the music after the last chord has died away, and both joins without a fade are
  // breaks in the music.
  EXPECT_LT(r.stop_lufs, r.loudness_lufs - tune::kStopBelowLu);
  ASSERT_EQ(r.breaks.size(), 2u);
  for (const auto& b : r.breaks) EXPECT_GE(b.drop_db, tune::kBreakDropDb) << "before mark " << b.value;
  // The whole pass was mixed: as long as a pass lasts with ticks of whole frames at libxmp's rate.
  EXPECT_NEAR(r.seconds, tune::walk(tune_module(), 44100).first_pass_seconds, 0.05);
}

// ---- the sound check finds a mix that is mono, flat, cut off at the end or plays through a stop ----

// The cell of channel `channel`, `rows` rows after a mark (before it for a negative count), in the mark's
// pattern.
xm::Cell& cell_after_mark(xm::Module& m, int value, int rows, int channel) {
  for (xm::Pattern& p : m.patterns)
    for (int r = 0; r < p.rows; ++r)
      if (p.at(r, tune::kFxCh).effect == xm::kEffectSync && p.at(r, tune::kFxCh).param == value) {
        if (r + rows < 0 || r + rows >= p.rows) throw std::out_of_range("no room about the mark in its pattern");
        return p.at(r + rows, channel);
      }
  throw std::out_of_range("no such mark");
}

// A loud chord on the pad voices from a mark on, never released: what the pad voices do after it in the
// mark's pattern (key-offs, volumes) is taken out.
void held_chord(xm::Module& m, int value, int rows) {
  const char* notes[3] = {"A-3", "C-4", "E-4"};
  for (int v = 0; v < 3; ++v) {
    xm::Cell& c = cell_after_mark(m, value, rows, tune::kPadCh + v);
    c = xm::Cell{};
    c.note = xm::note(notes[v]);
    c.instrument = tune::kPad;
    c.volume = tune::vol(64);
    for (int r = rows + 1;; ++r) {
      try {
        cell_after_mark(m, value, r, tune::kPadCh + v) = xm::Cell{};
      } catch (const std::out_of_range&) {
        break;
      }
    }
  }
}

// Every 8-bit sample through a one-pole low-pass near 600 Hz: a dull mix.
xm::Module dull() {
  xm::Module m = tune_module();
  for (xm::Instrument& ins : m.instruments)
    for (xm::Sample& s : ins.samples) {
      double y = 0;
      for (std::int8_t& v : s.data8) v = static_cast<std::int8_t>(y += 0.08 * (v - y));
    }
  return m;
}

// The tune with the last chord (sixteen rows before the last mark) at volume `v` from its fifth row to the
// end of the bar after.
xm::Module last_chord_at(int v) {
  xm::Module m = tune_module();
  for (int r = -12; r < 4; ++r)
    for (int c = tune::kBassCh; c < tune::kFxCh; ++c) cell_after_mark(m, 65, r, c).volume = tune::vol(v);
  // Switched off, it stays off: the die-away's last volumes in the coda go too.
  bool after = false;
  for (xm::Pattern& p : m.patterns) {
    if (after && v == 0)
      for (int r = 0; r < p.rows; ++r)
        for (int c = tune::kBassCh; c < tune::kFxCh; ++c)
          if (p.at(r, c).volume) p.at(r, c).volume = tune::vol(0);
    for (int r = 0; r < p.rows; ++r)
      if (p.at(r, tune::kFxCh).effect == xm::kEffectSync && p.at(r, tune::kFxCh).param == 65) after = true;
  }
  return m;
}

struct BadMix {
  const char* name;
  std::function<xm::Module()> make;
  const char* finding;
};

class TuneSoundFails : public ::testing::TestWithParam<BadMix> {};

TEST_P(TuneSoundFails, OnABadMix) {
  const tune::SoundReport r = tune::check_sound(GetParam().make());
  EXPECT_FALSE(r.ok());
  EXPECT_NE(joined(r.findings).find(GetParam().finding), std::string::npos) << joined(r.findings);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TuneSoundFails,
    ::testing::Values(
        // Every voice in the middle: left and right carry the same signal.
        BadMix{"Mono",
               [] {
                 xm::Module m = tune_module();
                 for (xm::Instrument& ins : m.instruments)
                   for (xm::Sample& s : ins.samples) s.panning = 0x80;
                 for (xm::Pattern& p : m.patterns)
                   for (xm::Cell& c : p.cells)
                     if (c.effect == xm::effect_letter('8')) c.effect = c.param = 0;
                 return m;
               },
               "nearly mono"},
        // A square wave at one level from start to end.
        BadMix{"Flat", [] { return fixtures::marks_module(fixtures::kAwaitedMarks); }, "loudness range"},
        BadMix{"CutOffAtTheStop",
               [] {
                 xm::Module m = tune_module();
                 held_chord(m, 65, 0);
                 // Nor does the coda touch the pad voices.
                 bool after = false;
                 for (xm::Pattern& p : m.patterns) {
                   if (after)
                     for (int r = 0; r < p.rows; ++r)
                       for (int v = 0; v < 3; ++v) p.at(r, tune::kPadCh + v) = xm::Cell{};
                   for (int r = 0; r < p.rows; ++r)
                     if (p.at(r, tune::kFxCh).effect == xm::kEffectSync && p.at(r, tune::kFxCh).param == 65) after = true;
                 }
                 return m;
               },
               "the ending is cut off"},
        BadMix{"Dull", dull, "only"},
        BadMix{"DullCentroid", dull, "the mix is dull"},
        // The closed hat a full-scale tone near 15 kHz, at full volume.
        BadMix{"Harsh",
               [] {
                 xm::Module m = tune_module();
                 xm::Sample& hat = m.instruments[tune::kHatClosed - 1].samples[0];
                 for (std::size_t i = 0; i < hat.data8.size(); ++i) hat.data8[i] = i % 3 == 0 ? 120 : -60;
                 for (xm::Pattern& p : m.patterns)
                   for (int r = 0; r < p.rows; ++r)
                     if (p.at(r, tune::kHatCh).note) p.at(r, tune::kHatCh).volume = tune::vol(64);
                 return m;
               },
               "the mix is harsh"},
        // The last chord switched off four rows after it is struck, where it should die away.
        BadMix{"LastChordSwitchedOff", [] { return last_chord_at(0); }, "the last sound is switched off"},
        // ... or dropped at once to a whisper, which then dies away.
        BadMix{"LastChordDroppedAtOnce", [] { return last_chord_at(1); },
               "the ending is cut: in the 3 s before the music falls silent"},
        BadMix{"PlaysThroughAFrozenPicture",
               [] {
                 xm::Module m = tune_module();
                 held_chord(m, 32, 4);
                 return m;
               },
               "no break or stop"}),
    [](const ::testing::TestParamInfo<BadMix>& p) { return std::string(p.param.name); });

TEST(TuneModule, SoundCheckReportsAClippingMix) {
  // The same tune with every note's volume column removed plays each sample at full volume: too loud.
  xm::Module loud = tune_module();
  for (xm::Pattern& p : loud.patterns)
    for (xm::Cell& c : p.cells) c.volume = 0;
  for (xm::Instrument& ins : loud.instruments)
    for (xm::Sample& s : ins.samples) s.volume = 64;
  const tune::SoundReport r = tune::check_sound(loud);
  EXPECT_GE(r.peak_dbfs, tune::kPeakLimitDbfs);
  EXPECT_FALSE(r.ok());
}

// ---- the music varies ----

// The rows of one pass in play order, every cell but the marks.
std::vector<std::vector<xm::Cell>> played_rows(const xm::Module& m) {
  std::vector<std::vector<xm::Cell>> rows;
  for (std::uint8_t pattern : m.orders) {
    const xm::Pattern& p = m.patterns[pattern];
    for (int r = 0; r < p.rows; ++r) {
      std::vector<xm::Cell> row(p.cells.begin() + r * p.channels, p.cells.begin() + (r + 1) * p.channels);
      for (xm::Cell& c : row)
        if (c.effect == xm::kEffectSync) c.effect = c.param = 0;
      rows.push_back(row);
    }
  }
  return rows;
}

bool same_row(const std::vector<xm::Cell>& a, const std::vector<xm::Cell>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const xm::Cell& x, const xm::Cell& y) {
    return x.note == y.note && x.instrument == y.instrument && x.volume == y.volume && x.effect == y.effect &&
           x.param == y.param;
  });
}

constexpr double kRowSeconds = 6 * 2.5 / 131;

TEST(TuneMusic, NoLoopOfOneOrTwoPatternsPlaysUnchangedForMoreThan16Seconds) {
  const xm::Module& m = tune_module();
  const auto rows = played_rows(m);
  double longest = 0;
  std::size_t start = 0;
  for (std::size_t k = 0; k < m.orders.size(); ++k) {
    const std::size_t one = static_cast<std::size_t>(m.patterns[m.orders[k]].rows);
    const std::size_t two = k + 1 < m.orders.size() ? one + static_cast<std::size_t>(m.patterns[m.orders[k + 1]].rows) : one;
    for (std::size_t period : {one, two}) {
      // How far past its first time through the loop the music goes on repeating it.
      std::size_t j = 0;
      while (start + period + j < rows.size() && same_row(rows[start + period + j], rows[start + j])) ++j;
      if (j > 0) longest = std::max(longest, static_cast<double>(period + j) * kRowSeconds);
    }
    start += one;
  }
  EXPECT_LE(longest, 16.0);
}

// A bar of four-on-the-floor (a kick on every beat) under a bass that plays one note name only.
bool floor_and_root(const std::vector<std::vector<xm::Cell>>& rows, std::size_t bar) {
  for (std::size_t beat = 0; beat < 4; ++beat)
    if (!rows[bar * 16 + beat * 4][tune::kKickCh].note) return false;
  int pitch = -1;
  for (std::size_t r = 0; r < 16; ++r) {
    const int n = rows[bar * 16 + r][tune::kBassCh].note;
    if (n == 0 || n == xm::kKeyOff) continue;
    if (pitch >= 0 && (n - 1) % 12 != pitch) return false;
    pitch = (n - 1) % 12;
  }
  return pitch >= 0;
}

TEST(TuneMusic, FourOnTheFloorUnderARootBassNeverLastsAMinute) {
  const auto rows = played_rows(tune_module());
  int run = 0, longest = 0, bars = 0;
  for (std::size_t bar = 0; bar * 16 + 16 <= rows.size(); ++bar) {
    run = floor_and_root(rows, bar) ? run + 1 : 0;
    bars += run > 0;
    longest = std::max(longest, run);
  }
  EXPECT_GT(bars, 0) << "the measure finds no such bar at all";
  EXPECT_LE(longest * 16 * kRowSeconds, 60.0);
}

TEST(TuneMusic, EverySectionHasAMelodicLine) {
  // A line: the lead, the arpeggio and the bell play at least three different notes between them.
  const auto rows = played_rows(tune_module());
  const auto& list = tune::sections();
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (std::string(list[i].name) == "coda") continue;  // the silence under the last fade
    const std::size_t from = static_cast<std::size_t>(list[i].bar) * 16;
    const std::size_t to = i + 1 < list.size() ? static_cast<std::size_t>(list[i + 1].bar) * 16 : rows.size();
    std::set<int> notes;
    for (std::size_t r = from; r < to; ++r)
      for (int c : {static_cast<int>(tune::kLeadCh), static_cast<int>(tune::kArpCh), static_cast<int>(tune::kBellCh)}) {
        const int n = rows[r][static_cast<std::size_t>(c)].note;
        if (n && n != xm::kKeyOff) notes.insert(n);
      }
    EXPECT_GE(notes.size(), 3u) << list[i].name;
  }
}

std::string run(const std::string& command) {
  std::string out;
  if (FILE* p = popen((command + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

TEST(TuneModule, OpenmptLoadsAndRendersItWithoutComplaint) {
  testing_support::TempDir dir;
  xm::write_file(tune_module(), dir.file("tonvex.xm"));
  const std::string info = run("openmpt123 --info " + dir.file("tonvex.xm"));
  ASSERT_NE(info.find("Type.......: xm"), std::string::npos) << info;
  EXPECT_EQ(info.find("rror"), std::string::npos) << info;
  // It recognises a well-formed FastTracker 2 file and reads every sample and the whole song.
  EXPECT_NE(info.find("Tracker....: FastTracker 2 or compatible"), std::string::npos) << info;
  EXPECT_NE(info.find("Channels...: " + std::to_string(tune::kChannels)), std::string::npos) << info;
  int samples = 0;
  for (const xm::Instrument& ins : tune_module().instruments) samples += static_cast<int>(ins.samples.size());
  EXPECT_NE(info.find("Samples....: " + std::to_string(samples)), std::string::npos) << info;
  const double seconds = tune::check_schedule(tune_module()).song_seconds;
  char duration[32];
  std::snprintf(duration, sizeof duration, "%02d:%02d", static_cast<int>(seconds) / 60, static_cast<int>(seconds) % 60);
  EXPECT_NE(info.find(std::string("Duration...: ") + duration), std::string::npos) << info;

  const std::string render = run("openmpt123 --quiet --render --force --samplerate 8000 --no-float " + dir.file("tonvex.xm"));
  EXPECT_EQ(render.find("rror"), std::string::npos) << render;
  std::ifstream wav(dir.file("tonvex.xm.wav"), std::ios::binary | std::ios::ate);
  ASSERT_TRUE(wav) << render;
  // 16-bit stereo at 8 kHz: 32,000 bytes a second. The whole song, and only a short tail after it.
  // It rounds each tick to whole frames at 8 kHz.
  const double rendered = static_cast<double>(wav.tellg()) / 32000.0;
  const double at_8k = tune::walk(tune_module(), 8000).first_pass_seconds;
  EXPECT_GE(rendered, at_8k);
  EXPECT_LT(rendered, at_8k + 0.5);
}

}  // namespace
