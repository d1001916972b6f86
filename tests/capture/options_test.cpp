// The recorder's command line: emulated times, frame lists, sizes, and the mistakes it must refuse.
#include <gtest/gtest.h>

#include "host/capture/options.h"

namespace {

using host::CaptureOptions;
using host::FrameRange;
using pc::kMilli;
using pc::kSecond;

// Results are compared as whole nanoseconds, with no tolerance, so a rounding error of a single
// unit fails. The last case is the tightest: 14:59.999999999 is 899,999,999,999 ns, one short of
// 15 minutes. A number without a unit counts as seconds, and colons separate minutes and hours, so
// 1:02.5 is 60 + 2.5 seconds.
TEST(CaptureTimes, ReadsEveryFormExactly) {
  const struct {
    const char* text;
    pc::Nanos ns;
  } cases[] = {
      {"90", 90 * kSecond},
      {"12.5s", 12 * kSecond + 500 * kMilli},
      {"250ms", 250 * kMilli},
      {"1.5ms", 1'500'000},
      {"3us", 3'000},
      {"17ns", 17},
      {"2m", 120 * kSecond},
      {"0.5min", 30 * kSecond},
      {"1:02.5", 62 * kSecond + 500 * kMilli},
      {"1:00:01", 3601 * kSecond},
      {"0.000000001", 1},
      {".25", 250 * kMilli},
      {"14:59.999999999", 15 * 60 * kSecond - 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto t = host::parse_time(c.text);
    // Stops the test here on a refused text, because the next line dereferences the optional.
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(*t, c.ns);
  }
}

// Near misses of the accepted forms. With colons, the later fields need two digits below 60
// ("1:2", "1:60", "1:99:00") and there are at most three fields. "0.0000000001" is a tenth of a
// nanosecond, which is refused rather than rounded to zero, and the twenty-digit number is beyond
// 64 bits even before it is scaled to nanoseconds.
TEST(CaptureTimes, RefusesWhatIsNotATime) {
  for (const char* text : {"", "s", "abc", "-3", "5x", "1.", "1.5.2", "1:60", "1:2", "1:02:03:04", "1:99:00",
                           "0.0000000001", "2h", "1e3", "99999999999999999999"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(host::parse_time(text).has_value());
  }
}

TEST(CaptureFrames, NumbersRangesAndTimesOfTheFrameOnScreen) {
  // Frame k is on screen from frame_start(k) until frame_start(k + 1); the clock's frame 1 starts at
  // 14,268,123 ns (14,368,000,000 / 1007, rounded down).
  const auto frames = host::parse_frame_list("12,100-102,14268122ns,14268123ns,5s");
  // The ranges come back in the order they were written, neither sorted nor merged, and a single
  // number or time becomes a range whose first and last are equal. The two long times lie either
  // side of frame 1's start, so they give 0 and 1. For 5s, frame 350 starts at about 4.994 s and
  // frame 351 at about 5.008 s, so 350 is on screen.
  ASSERT_TRUE(frames.has_value());
  const std::vector<std::pair<std::int64_t, std::int64_t>> expected = {
      {12, 12}, {100, 102}, {0, 0}, {1, 1}, {350, 350}};
  ASSERT_EQ(frames->size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ((*frames)[i].first, expected[i].first) << i;
    EXPECT_EQ((*frames)[i].last, expected[i].second) << i;
  }
  // Ranges include both ends: 101 is inside 100-102, 103 is the first frame past it, and 11 is
  // just before the single frame 12.
  EXPECT_TRUE(host::frame_selected(*frames, 101));
  EXPECT_FALSE(host::frame_selected(*frames, 103));
  EXPECT_FALSE(host::frame_selected(*frames, 11));
}

// A bare number in a list is a frame number, not seconds, so "3.5" is refused here although
// parse_time would accept a fraction. A range must have both ends, in rising order.
TEST(CaptureFrames, RefusesMalformedLists) {
  for (const char* text : {"", "1,,2", "5-3", "a", "1-", "-4", "3.5", "1;2"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(host::parse_frame_list(text).has_value());
  }
}

// Both sides must be present and above zero, and 9000 shows that there is an upper limit as well.
TEST(CaptureSizes, ReadsWidthByHeight) {
  EXPECT_EQ(host::parse_size("1280x960"), (host::ImageSize{1280, 960}));
  for (const char* text : {"1280", "x960", "0x10", "10x0", "9000x10", "12x-3", "4:3"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(host::parse_size(text).has_value());
  }
}

// Mixes the two ways to give a value, "--video=v.mkv" and "--audio a.wav", and sets the options to
// values other than their defaults, so that one the parser ignored would show up below.
TEST(CaptureArguments, FillTheOptions) {
  CaptureOptions o;
  const host::CommandLine line = host::parse_capture_args({"--data", "d", "--video=v.mkv", "--audio", "a.wav", "--png", "p",
                                        "--frames", "1,2", "--dump", "x", "--frames", "9", "--scale", "640x480",
                                        "--log", "l", "--esc-at", "1:30", "--until", "2m", "--rate", "22050",
                                        "--bits", "8", "--channels", "1", "--no-progress", "--video-size",
                                        "640x480", "--quality", "small"},
                                       o);
  ASSERT_EQ(line.outcome, host::CommandLine::run) << line.error;
  EXPECT_EQ(o.data_folder, "d");
  EXPECT_EQ(o.video, "v.mkv");
  EXPECT_EQ(o.audio, "a.wav");
  EXPECT_EQ(o.png_folder, "p");
  EXPECT_EQ(o.dump_folder, "x");
  // The list "1,2" adds two ranges and the later "9" adds one, so a repeated --frames appends
  // where replacing would leave 1.
  EXPECT_EQ(o.frames.size(), 3u);  // both --frames lists are kept
  EXPECT_EQ(o.png_scale, (host::ImageSize{640, 480}));
  EXPECT_EQ(o.video_size, (host::ImageSize{640, 480}));
  EXPECT_EQ(o.quality, host::VideoQuality::small);
  EXPECT_EQ(o.log, "l");
  EXPECT_EQ(o.esc_at, 90 * kSecond);
  EXPECT_EQ(o.until, 120 * kSecond);
  EXPECT_EQ(o.sound.rate, 22050);
  EXPECT_FALSE(o.sound.sixteen_bit);
  EXPECT_FALSE(o.sound.stereo);
  EXPECT_FALSE(o.progress);
}

// --log is given only because a command line that asks for no output is refused; everything
// checked below is left unset.
TEST(CaptureArguments, DefaultsAreTheShowsOwn) {
  CaptureOptions o;
  ASSERT_EQ(host::parse_capture_args({"--log", "show.log"}, o).outcome, host::CommandLine::run);
  EXPECT_EQ(o.until, 15 * 60 * kSecond);
  EXPECT_EQ(o.sound.rate, 44100);
  EXPECT_TRUE(o.sound.sixteen_bit);
  EXPECT_TRUE(o.sound.stereo);
  EXPECT_EQ(o.video_size, (host::ImageSize{1280, 960}));
  EXPECT_EQ(o.quality, host::VideoQuality::share);
  EXPECT_FALSE(o.esc_at.has_value());
}

// Only a part of each message is required, so its other wording can change freely. For --png
// without --frames, and the reverse, that part is the option that is absent, not the one given.
// The last case sets options that produce no file, so the message must list those that do.
TEST(CaptureArguments, RefuseMistakesWithAMessageNamingThem) {
  const struct {
    std::vector<std::string> args;
    const char* names;
  } cases[] = {
      {{"--png", "p"}, "--frames"},
      {{"--frames", "1"}, "--png"},
      {{"--video", "v.avi"}, "--video"},
      {{"--audio", "a.mp3"}, "--audio"},
      {{"--until", "soon"}, "--until"},
      {{"--rate", "96000"}, "--rate"},
      {{"--bits", "24"}, "--bits"},
      {{"--channels", "6"}, "--channels"},
      {{"--video-size", "641x480"}, "--video-size"},
      {{"--quality", "best"}, "--quality"},
      {{"--log"}, "--log needs a value"},
      {{"--fast"}, "unknown option --fast"},
      {{"--bogus=1"}, "unknown option --bogus"},
      {{"--no-progress=yes"}, "--no-progress takes no value"},
      {{"--data", "d", "extra"}, "unexpected argument \"extra\""},
      {{}, "nothing to write"},
      {{"--data", "d", "--no-progress", "--esc-at", "1s"}, "--video FILE, --audio FILE.wav, --log FILE or --png DIR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.names);
    CaptureOptions o;
    const host::CommandLine line = host::parse_capture_args(c.args, o);
    EXPECT_EQ(line.outcome, host::CommandLine::mistake);
    EXPECT_NE(line.error.find(c.names), std::string::npos) << line.error;
  }
}

// Help wins wherever it stands: after a valid option, and even after an unknown one that would be
// a mistake by itself.
TEST(CaptureArguments, HelpAndVersionAreAnswersNotMistakes) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--help"}, {"-h"}, {"--log", "l", "--help"}, {"--bogus", "--help"}}) {
    CaptureOptions o;
    EXPECT_EQ(host::parse_capture_args(args, o).outcome, host::CommandLine::help) << args[0];
  }
  CaptureOptions o;
  EXPECT_EQ(host::parse_capture_args({"--version"}, o).outcome, host::CommandLine::version);
}

// The loop takes its names from the option table itself, so an option added there without
// appearing in the help fails here with no change to this test.
TEST(CaptureArguments, TheHelpListsEveryOptionItParses) {
  CaptureOptions o;
  bool have_frames = false;
  const auto table = host::capture_option_table(o, have_frames);
  const std::string help = host::help_text(host::kCaptureHelp, table);
  for (const auto& option : table) EXPECT_NE(help.find(std::string("--") + option.name), std::string::npos) << option.name;
  // Checked separately from the loop, which covers only what the table holds.
  EXPECT_NE(help.find("--version"), std::string::npos);
  // Searching backwards from position 0 can match only at the very start, so the usage line must
  // come first.
  EXPECT_EQ(help.rfind("usage: tonvex-capture [options]\n", 0), 0u) << help;
}

}  // namespace
