// The recorder as a whole: which frames land in which files, where the sound starts, what two runs give,
// and the messages when a file cannot be made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "fixtures/fixtures.h"
#include "host/capture/capture.h"
#include "host/capture/ffmpeg.h"
#include "host/capture/log.h"
#include "host/capture/log_reader.h"
#include "host/capture/recorder.h"
#include "host/capture/y4m.h"
#include "host/image.h"
#include "host/png.h"
#include "host/way_out.h"
#include "state/data_files.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// Frame k: every pixel k, DAC entry k = (k, 0, 63 - k) for k below 64, the rest black; mode 13h.
pc::DisplayedFrame numbered_frame(std::int64_t k) {
  pc::DisplayedFrame f;
  f.number = k;
  f.time = pc::vga_timing::frame_start(k + 1);
  f.mode = pc::kMode13h;
  f.vram.fill(static_cast<std::uint8_t>(k));
  f.dac[static_cast<std::size_t>(k) * 3] = static_cast<std::uint8_t>(k);
  f.dac[static_cast<std::size_t>(k) * 3 + 2] = static_cast<std::uint8_t>(63 - k);
  return f;
}

TEST(Recorder, ChosenFramesAreDumpedAndPicturedAsLatched) {
  testing_support::TempDir dir;
  host::CaptureOptions o;
  o.dump_folder = dir.file("dump");
  o.png_folder = dir.file("png");
  o.video = dir.file("v.y4m");
  o.frames = {{2, 2}, {4, 5}, {9, 9}};
  host::Recorder r(o);
  ASSERT_TRUE(r.open());
  for (std::int64_t k = 0; k < 7; ++k) r.frame(numbered_frame(k), -1);
  ASSERT_TRUE(r.finish());

  for (std::int64_t k : {2, 4, 5}) {
    SCOPED_TRACE(k);
    const std::string stem = "/frame-00000" + std::to_string(k);
    const pc::DisplayedFrame f = numbered_frame(k);
    EXPECT_EQ(slurp(o.dump_folder + stem + ".vram"), std::vector<std::uint8_t>(f.vram.begin(), f.vram.end()));
    EXPECT_EQ(slurp(o.dump_folder + stem + ".dac"), std::vector<std::uint8_t>(f.dac.begin(), f.dac.end()));
    std::vector<std::uint8_t> rgb;
    host::ImageSize size;
    std::string error;
    ASSERT_TRUE(host::read_png(o.png_folder + stem + ".png", rgb, size, error)) << error;
    EXPECT_EQ(rgb, host::frame_to_rgb(f));
  }
  for (std::int64_t k : {0, 1, 3, 6}) {
    EXPECT_FALSE(fs::exists(o.dump_folder + "/frame-00000" + std::to_string(k) + ".vram")) << k;
    EXPECT_FALSE(fs::exists(o.png_folder + "/frame-00000" + std::to_string(k) + ".png")) << k;
  }
  ASSERT_EQ(r.warnings().size(), 1u);
  EXPECT_NE(r.warnings()[0].find("frame 9 was never displayed"), std::string::npos) << r.warnings()[0];

  // The video has every frame, in order, each in its own colours.
  const auto video = slurp(o.video);
  const std::size_t header = std::string(host::Y4mWriter::header()).size(), frame_bytes = 6 + 3 * pc::kFrameBytes;
  ASSERT_EQ(video.size(), header + 7 * frame_bytes);
  for (std::int64_t k = 0; k < 7; ++k) {
    const auto c = host::rgb_to_yuv(host::dac_to_8bit(static_cast<std::uint8_t>(k)), 0,
                                    host::dac_to_8bit(static_cast<std::uint8_t>(63 - k)));
    EXPECT_EQ(video[header + static_cast<std::size_t>(k) * frame_bytes + 6 + 1234], c.y) << k;
  }
}

TEST(Recorder, ScaledPicturesHaveTheAskedSize) {
  testing_support::TempDir dir;
  host::CaptureOptions o;
  o.png_folder = dir.path();
  o.frames = {{3, 3}};
  o.png_scale = host::ImageSize{1280, 960};
  host::Recorder r(o);
  ASSERT_TRUE(r.open());
  r.frame(numbered_frame(3), -1);
  ASSERT_TRUE(r.finish());
  std::vector<std::uint8_t> rgb;
  host::ImageSize size;
  std::string error;
  ASSERT_TRUE(host::read_png(dir.file("frame-000003.png"), rgb, size, error)) << error;
  EXPECT_EQ(size, (host::ImageSize{1280, 960}));
  EXPECT_EQ(rgb, host::scale_sharp(host::frame_to_rgb(numbered_frame(3)), size));
}

TEST(Recorder, SoundFileStartsAtEmulatedTimeZero) {
  // Play begins 250 ms into the run: the file holds 250 ms of silence in the sample format, then the
  // kit's samples.
  const struct {
    int rate;
    bool sixteen_bit, stereo;
    std::uint8_t silence;
    std::size_t pad_bytes;
  } cases[] = {{8000, false, false, 0x80, 2000}, {44100, true, true, 0x00, 11025 * 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    testing_support::TempDir dir;
    host::CaptureOptions o;
    o.audio = dir.file("s.wav");
    o.sound.rate = c.rate;
    o.sound.sixteen_bit = c.sixteen_bit;
    o.sound.stereo = c.stereo;
    host::Recorder r(o);
    ASSERT_TRUE(r.open());
    r.event({pc::ShowEvent::Kind::play}, 250 * pc::kMilli);
    const std::uint8_t samples[4] = {1, 2, 3, 4};
    r.sound(samples, 4);
    ASSERT_TRUE(r.finish());
    const auto b = slurp(o.audio);
    ASSERT_EQ(b.size(), 44 + c.pad_bytes + 4);
    EXPECT_EQ(std::count(b.begin() + 44, b.begin() + 44 + static_cast<std::ptrdiff_t>(c.pad_bytes), c.silence),
              static_cast<std::ptrdiff_t>(c.pad_bytes));
    EXPECT_EQ(std::vector<std::uint8_t>(b.end() - 4, b.end()), std::vector<std::uint8_t>(samples, samples + 4));
  }
}

TEST(Recorder, FilesThatCannotBeMadeAreNamedBeforeTheShowRuns) {
  testing_support::TempDir dir;
  dir.write("plain", {1, 2, 3});  // a file, where the paths below want a folder
  host::CaptureOptions o;
  o.log = dir.file("plain/log.jsonl");
  o.audio = dir.file("plain/sub/s.wav");
  o.data_folder = dir.path();  // no data: the show would fail if it ran
  const host::CaptureOutcome out = host::capture_show(o);
  EXPECT_FALSE(out.written);
  ASSERT_EQ(out.errors.size(), 2u);
  EXPECT_NE(out.errors[0].find("plain"), std::string::npos) << out.errors[0];
  EXPECT_NE(out.errors[1].find("plain/sub"), std::string::npos) << out.errors[1];
  EXPECT_TRUE(out.show.err.empty());  // the show never started
  EXPECT_EQ(slurp(dir.file("plain")), (std::vector<std::uint8_t>{1, 2, 3}));
}

TEST(Recorder, EveryFileMakesTheFoldersItNeeds) {
  // One rule for all of them: --png and --dump name folders, --log, --video and --audio files, and any
  // folder on the way that does not exist yet is made.
  testing_support::TempDir dir;
  host::CaptureOptions o;
  o.log = dir.file("a/b/log.jsonl");
  o.video = dir.file("c/d/v.y4m");
  o.audio = dir.file("e/f/s.wav");
  o.png_folder = dir.file("g/h");
  o.dump_folder = dir.file("i/j");
  o.frames = {{0, 0}};
  host::Recorder r(o);
  ASSERT_TRUE(r.open()) << (r.errors().empty() ? "" : r.errors()[0]);
  r.frame(numbered_frame(0), -1);
  ASSERT_TRUE(r.finish());
  for (const std::string& file : {o.log, o.video, o.audio, o.png_folder + "/frame-000000.png",
                                  o.dump_folder + "/frame-000000.vram"})
    EXPECT_TRUE(fs::is_regular_file(file)) << file;
}

TEST(Recorder, VideoThroughFfmpegSaysWhenItIsMissing) {
  testing_support::TempDir dir;
  const char* path = std::getenv("PATH");
  const std::string saved = path ? path : "";
  setenv("PATH", dir.path().c_str(), 1);
  host::CaptureOptions o;
  o.video = dir.file("show.mp4");
  host::Recorder r(o);
  const bool opened = r.open();
  setenv("PATH", saved.c_str(), 1);
  EXPECT_FALSE(opened);
  ASSERT_EQ(r.errors().size(), 1u);
  EXPECT_NE(r.errors()[0].find("needs the ffmpeg command, which is not installed"), std::string::npos);
  EXPECT_NE(r.errors()[0].find(".y4m"), std::string::npos);
}

TEST(Recorder, VideoThroughFfmpegThatCannotBeWrittenIsNamedBeforeTheShowRuns) {
  // An ffmpeg that would take anything: the recorder itself must find that the file cannot be made.
  testing_support::TempDir dir;
  {
    std::ofstream fake(dir.file("ffmpeg"));
    fake << "#!/bin/sh\nexit 0\n";
  }
  fs::permissions(dir.file("ffmpeg"), fs::perms::owner_all);
  const char* path = std::getenv("PATH");
  const std::string saved = path ? path : "";
  setenv("PATH", dir.path().c_str(), 1);
  host::CaptureOptions o;
  o.video = dir.file("taken.mp4");
  fs::create_directory(o.video);  // a folder by that name: no file can be made there, not even by root
  host::Recorder r(o);
  const bool opened = r.open();
  setenv("PATH", saved.c_str(), 1);
  EXPECT_FALSE(opened);
  ASSERT_EQ(r.errors().size(), 1u);
  EXPECT_EQ(r.errors()[0], o.video + ": Is a directory");
}

// ---- with the show and the kit ----

// A module that is silent until row 20, where a note sounds on the row that carries mark 1.
xm::Module late_note_module() {
  xm::Module m;
  m.name = "late note";
  m.channels = 2;
  m.instruments.push_back(fixtures::square_instrument());
  xm::Pattern p(64, 2);
  p.at(20, 0).note = xm::note("C-4");
  p.at(20, 0).instrument = 1;
  p.at(20, 1).effect = xm::kEffectSync;
  p.at(20, 1).param = 1;
  m.patterns.push_back(p);
  m.orders = {0};
  return m;
}

TEST(Recorder, SoundIsSampleExactAgainstTheFrames) {
  // In the kit's formats, the note on the mark's row starts in the sample that is heard when the mark is:
  // sample n at n / rate seconds of emulated time.
  const struct {
    int rate;
    bool sixteen_bit, stereo;
  } cases[] = {{44100, true, true}, {22050, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rate);
    testing_support::TempDir dir;
    fixtures::write_pictures(dir.path());
    xm::write_file(late_note_module(), dir.file(show::kModuleFile));
    host::CaptureOptions o;
    o.data_folder = dir.path();
    o.audio = dir.file("s.wav");
    o.log = dir.file("log.jsonl");
    o.until = 4 * pc::kSecond;
    o.progress = false;
    o.sound.rate = c.rate;
    o.sound.sixteen_bit = c.sixteen_bit;
    o.sound.stereo = c.stereo;
    const host::CaptureOutcome out = host::capture_show(o);
    ASSERT_TRUE(out.written);

    std::vector<host::LogLine> lines;
    std::string error;
    ASSERT_TRUE(host::read_log(o.log, lines, error)) << error;
    pc::Nanos heard = -1;
    for (const auto& l : lines)
      if (l.is_event("mark") && l.number("value") == 1) heard = l.number("t");
    ASSERT_GT(heard, 2 * pc::kSecond);  // row 20 of 0.12 s rows

    const auto b = slurp(o.audio);
    const std::size_t frame_bytes = (c.sixteen_bit ? 2u : 1u) * (c.stereo ? 2u : 1u);
    const std::uint8_t silence = c.sixteen_bit ? 0x00 : 0x80;
    ASSERT_GT(b.size(), 44u);
    std::size_t first = 0;  // the first sample frame that is not silent
    for (std::size_t at = 44; at + frame_bytes <= b.size() && !first; at += frame_bytes)
      for (std::size_t i = 0; i < frame_bytes; ++i)
        if (b[at + i] != silence) first = (at - 44) / frame_bytes;
    ASSERT_GT(first, 0u);
    const double first_at = static_cast<double>(first) / c.rate, mark_at = static_cast<double>(heard) / 1e9;
    // Never before the mark. In 8 bits the player's short ramp-in stays below one step for a few samples,
    // so the first audible sample may come up to a millisecond later; in 16 bits it is the mark's own.
    EXPECT_GE(first_at, mark_at - 1.0 / c.rate);
    EXPECT_LE(first_at - mark_at, c.sixteen_bit ? 1.5 / c.rate : 0.001);
  }
}

TEST(Recorder, SoundRunsToTheLastFrameThroughAClosingFadeThatNeverPolls) {
  // The whole fixture show: its closing fade does not watch the music, so the kit is not called between
  // the last mark and the end. The player plays on all the same, and the sound ends with the picture.
  testing_support::TempDir data, out;
  fixtures::write_fixture_data(data.path());
  host::CaptureOptions o;
  o.data_folder = data.path();
  o.video = out.file("v.y4m");
  o.audio = out.file("s.wav");
  o.log = out.file("log.jsonl");
  o.progress = false;
  const host::CaptureOutcome outcome = host::capture_show(o);
  ASSERT_TRUE(outcome.written);
  ASSERT_EQ(outcome.show.status, 0);
  ASSERT_FALSE(outcome.show.limit_reached);

  const std::size_t header = std::string(host::Y4mWriter::header()).size(), frame_bytes = 6 + 3 * pc::kFrameBytes;
  const std::size_t frames = (fs::file_size(o.video) - header) / frame_bytes;
  ASSERT_EQ(static_cast<std::int64_t>(frames), outcome.show.frames);
  const pc::Nanos video_end = pc::vga_timing::frame_start(static_cast<std::int64_t>(frames));
  const auto wav = slurp(o.audio);
  const std::size_t samples = (wav.size() - 44) / 4;
  const pc::Nanos sound_end = static_cast<pc::Nanos>(samples) * pc::kSecond / o.sound.rate;
  const pc::Nanos one_frame = pc::vga_timing::frame_start(1);
  EXPECT_LE(std::llabs(sound_end - video_end), one_frame) << "sound " << sound_end << " ns, video " << video_end;

  // The last mark is heard before the fade; the notes that follow it are in the file, not silence.
  std::vector<host::LogLine> lines;
  std::string error;
  ASSERT_TRUE(host::read_log(o.log, lines, error)) << error;
  pc::Nanos last_mark = -1;
  for (const auto& l : lines)
    if (l.is_event("mark") && l.number("value") == 65) last_mark = l.number("t");
  ASSERT_GT(last_mark, 0);
  ASSERT_GT(video_end - last_mark, 500 * pc::kMilli);
  auto loud = [&](pc::Nanos from, pc::Nanos to) {
    int peak = 0;
    for (std::size_t i = static_cast<std::size_t>(from * o.sound.rate / pc::kSecond);
         i < static_cast<std::size_t>(to * o.sound.rate / pc::kSecond) && 44 + 4 * i + 1 < wav.size(); ++i)
      peak = std::max(peak, std::abs(static_cast<int>(static_cast<std::int16_t>(wav[44 + 4 * i] | wav[45 + 4 * i] << 8))));
    return peak;
  };
  EXPECT_GT(loud(video_end - 400 * pc::kMilli, video_end - 100 * pc::kMilli), 1000);
}

TEST(Recorder, TwoRunsGiveIdenticalFiles) {
  testing_support::TempDir data, a, b;
  fixtures::write_fixture_data(data.path());
  auto run = [&](const testing_support::TempDir& out) {
    host::CaptureOptions o;
    o.data_folder = data.path();
    o.video = out.file("v.y4m");
    o.audio = out.file("s.wav");
    o.log = out.file("log.jsonl");
    o.dump_folder = out.file("dump");
    o.png_folder = out.file("png");
    o.png_scale = host::ImageSize{640, 480};
    o.frames = {{0, 1}, {100, 100}};
    o.until = 2500 * pc::kMilli;
    o.progress = false;
    const host::CaptureOutcome outcome = host::capture_show(o);
    EXPECT_TRUE(outcome.written);
    EXPECT_EQ(outcome.show.status, host::kEndedByHost);  // the limit ended the run, in order
  };
  run(a);
  run(b);
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(a.path()))
    if (e.is_regular_file()) names.push_back(fs::relative(e.path(), a.path()).string());
  ASSERT_EQ(names.size(), 3u + 2 * 3 + 3);  // video, sound, log; 3 dumps of 2 files; 3 pictures
  for (const std::string& name : names) EXPECT_EQ(slurp(a.file(name)), slurp(b.file(name))) << name;
}

TEST(Recorder, Mp4ThroughFfmpegHoldsPictureAndSound) {
  ASSERT_FALSE(host::find_on_path("ffmpeg").empty()) << "ffmpeg is not installed (scripts/install-deps --test)";
  testing_support::TempDir data, out;
  fixtures::write_fixture_data(data.path());
  host::CaptureOptions o;
  o.data_folder = data.path();
  o.video = out.file("show.mp4");
  o.video_size = host::ImageSize{640, 480};
  o.until = 1 * pc::kSecond;
  o.progress = false;
  const host::CaptureOutcome outcome = host::capture_show(o);
  ASSERT_TRUE(outcome.written) << (outcome.errors.empty() ? "" : outcome.errors[0]);
  const auto bytes = slurp(o.video);
  ASSERT_GT(bytes.size(), 1000u);
  EXPECT_EQ(std::string(bytes.begin() + 4, bytes.begin() + 8), "ftyp");
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_NE(text.find("avc1"), std::string::npos);  // the picture, H.264
  EXPECT_NE(text.find("mp4a"), std::string::npos);  // the sound, AAC
}

// The top-level boxes of an MP4 file, in order.
std::vector<std::string> mp4_boxes(const std::vector<std::uint8_t>& b) {
  std::vector<std::string> boxes;
  std::size_t at = 0;
  while (at + 8 <= b.size()) {
    std::uint64_t size = (std::uint64_t{b[at]} << 24) | (std::uint64_t{b[at + 1]} << 16) |
                         (std::uint64_t{b[at + 2]} << 8) | b[at + 3];
    boxes.emplace_back(b.begin() + static_cast<std::ptrdiff_t>(at + 4), b.begin() + static_cast<std::ptrdiff_t>(at + 8));
    if (size == 1 && at + 16 <= b.size()) {  // a 64-bit size follows the type
      size = 0;
      for (std::size_t i = 0; i < 8; ++i) size = size << 8 | b[at + 8 + i];
    }
    if (size < 8) break;
    at += size;
  }
  return boxes;
}

// What ffprobe says of each stream: "codec_type=video", "duration=1.23", ... one map a stream.
std::vector<std::map<std::string, std::string>> probe_streams(const std::string& file) {
  const std::string command = "ffprobe -v error -show_entries stream=codec_type,codec_name,profile,pix_fmt,duration,"
                              "nb_frames -of default=noprint_wrappers=0 '" + file + "'";
  std::vector<std::map<std::string, std::string>> streams;
  std::FILE* p = popen(command.c_str(), "r");
  if (!p) return streams;
  char line[512];
  while (std::fgets(line, sizeof line, p)) {
    std::string l(line);
    while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) l.pop_back();
    if (l == "[STREAM]") streams.emplace_back();
    const auto eq = l.find('=');
    if (eq != std::string::npos && !streams.empty()) streams.back()[l.substr(0, eq)] = l.substr(eq + 1);
  }
  pclose(p);
  return streams;
}

// Each video frame's time, in frames of the display, as ffprobe reads them (in the order they are stored).
std::vector<double> video_frame_times(const std::string& file) {
  const std::string command =
      "ffprobe -v error -select_streams v -show_entries packet=pts_time -of csv=p=0 '" + file + "'";
  std::vector<double> times;
  std::FILE* p = popen(command.c_str(), "r");
  if (!p) return times;
  char line[128];
  while (std::fgets(line, sizeof line, p)) times.push_back(std::atof(line) * 125875.0 / 1796.0);
  pclose(p);
  std::sort(times.begin(), times.end());
  return times;
}

TEST(Recorder, Mp4FramesKeepTheirTimes) {
  // Only the frames that differ from the one before are encoded, each at the time the show displayed it
  // (a repeat adds no picture but lasts); the repeats the show ends on are all there, so that the video
  // lasts as long as the frames displayed. Runs of repeats of every length, the first frame repeated too.
  ASSERT_FALSE(host::find_on_path("ffprobe").empty()) << "ffprobe is not installed (scripts/install-deps --test)";
  const int shown[] = {0, 0, 1, 2, 2, 2, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 5, 6, 6, 7, 7, 7};
  const std::vector<double> expected = {0, 2, 3, 6, 7, 16, 17, 19, 20, 21};
  testing_support::TempDir dir;
  host::CaptureOptions o;
  o.video = dir.file("v.mp4");
  o.video_size = host::ImageSize{320, 240};
  host::Recorder r(o);
  ASSERT_TRUE(r.open());
  for (std::size_t k = 0; k < std::size(shown); ++k) {
    pc::DisplayedFrame f = numbered_frame(shown[k]);
    f.number = static_cast<std::int64_t>(k);
    f.time = pc::vga_timing::frame_start(f.number + 1);
    f.vram_repeats = f.colours_repeat = k > 0 && shown[k] == shown[k - 1];
    r.frame(f, -1);
  }
  ASSERT_TRUE(r.finish()) << (r.errors().empty() ? "" : r.errors()[0]);
  const std::vector<double> times = video_frame_times(o.video);
  ASSERT_EQ(times.size(), expected.size());
  for (std::size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i], expected[i], 1e-3) << i;
  const auto streams = probe_streams(o.video);
  ASSERT_FALSE(streams.empty());
  auto video = streams[0];
  if (video["codec_type"] != "video" && streams.size() > 1) video = streams[1];
  EXPECT_NEAR(std::stod(video["duration"]) * 125875.0 / 1796.0, static_cast<double>(std::size(shown)), 1e-3);
}

TEST(Recorder, Mp4IsReadyToShare) {
  // What browsers and phones play, starting before the whole file is there: H.264 High in 4:2:0 and AAC,
  // the index ahead of the media data; picture and sound of one length, the length of the frames the show
  // displayed (it ends on black text-mode frames, repeats that are not encoded but still last), and fewer
  // pictures encoded than displayed.
  ASSERT_FALSE(host::find_on_path("ffprobe").empty()) << "ffprobe is not installed (scripts/install-deps --test)";
  testing_support::TempDir data, out;
  fixtures::write_fixture_data(data.path());
  host::CaptureOptions o;
  o.data_folder = data.path();
  o.video = out.file("show.mp4");
  o.until = 2500 * pc::kMilli;  // the first picture of scene 1 holds still for a second, from 0.9 s
  o.progress = false;
  const host::CaptureOutcome outcome = host::capture_show(o);
  ASSERT_TRUE(outcome.written) << (outcome.errors.empty() ? "" : outcome.errors[0]);
  ASSERT_TRUE(outcome.show.limit_reached);

  const std::vector<std::string> boxes = mp4_boxes(slurp(o.video));
  const auto moov = std::find(boxes.begin(), boxes.end(), "moov"), mdat = std::find(boxes.begin(), boxes.end(), "mdat");
  ASSERT_NE(moov, boxes.end());
  ASSERT_NE(mdat, boxes.end());
  EXPECT_LT(moov - boxes.begin(), mdat - boxes.begin()) << "the index comes after the media data";

  const auto streams = probe_streams(o.video);
  ASSERT_EQ(streams.size(), 2u);
  auto video = streams[0], audio = streams[1];
  if (video["codec_type"] != "video") std::swap(video, audio);
  EXPECT_EQ(video["codec_type"], "video");
  EXPECT_EQ(video["codec_name"], "h264");
  EXPECT_EQ(video["profile"], "High");
  EXPECT_EQ(video["pix_fmt"], "yuv420p");
  EXPECT_EQ(audio["codec_type"], "audio");
  EXPECT_EQ(audio["codec_name"], "aac");

  const double frame = 1796.0 / 125875.0;
  const double displayed = static_cast<double>(outcome.show.frames) * frame;
  const double video_length = std::stod(video["duration"]), audio_length = std::stod(audio["duration"]);
  EXPECT_NEAR(video_length, displayed, frame) << "video " << video_length << " s of " << displayed << " s";
  EXPECT_NEAR(audio_length, displayed, frame) << "sound " << audio_length << " s of " << displayed << " s";
  EXPECT_LT(std::stoll(video["nb_frames"]), outcome.show.frames - 60);
}

}  // namespace
