// The composed tune as a file: the same bytes every time, every awaited mark found by the kit's own scan
// in scene order, loaded and mixed cleanly by libxmp, and accepted by a second, independent player.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "fixtures/fixtures.h"
#include "kit/sync_scan.h"
#include "support/temp_dir.h"
#include "tune/compose.h"
#include "tune/schedule.h"
#include "tune/sound_check.h"

namespace {

const xm::Module& tune_module() {
  static const xm::Module m = tune::compose();
  return m;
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

TEST(TuneModule, LibxmpMixesItWithoutClippingAtANormalLevel) {
  const tune::SoundReport r = tune::check_sound(tune_module());
  ASSERT_TRUE(r.loaded);
  EXPECT_LT(r.peak_dbfs, tune::kPeakLimitDbfs);
  EXPECT_GT(r.loudness_lufs, tune::kLoudnessLowLufs);
  EXPECT_LT(r.loudness_lufs, tune::kLoudnessHighLufs);
  EXPECT_TRUE(r.ok());
  // The whole pass was mixed: as long as the schedule says a pass lasts.
  EXPECT_NEAR(r.seconds, tune::check_schedule(tune_module()).song_seconds, 0.05);
}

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
  const double rendered = static_cast<double>(wav.tellg()) / 32000.0;
  EXPECT_GE(rendered, seconds);
  EXPECT_LT(rendered, seconds + 0.5);
}

}  // namespace
