// A clip (--from): the recorder's files start on the frame on screen at that moment and the sound on
// that frame's first sample; --volume scales the sound the files get.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "host/capture/options.h"
#include "host/capture/recorder.h"
#include "support/temp_dir.h"

namespace {

std::vector<std::uint8_t> slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// Frame k of a run: every pixel k, in a grey of k, so that each frame's picture differs.
pc::DisplayedFrame frame(std::int64_t k) {
  pc::DisplayedFrame f;
  f.number = k;
  f.time = pc::vga_timing::frame_start(k + 1);
  f.mode = pc::kMode13h;
  f.vram.fill(static_cast<std::uint8_t>(k));
  for (int c = 0; c < 3; ++c) f.dac[static_cast<std::size_t>(k) * 3 + static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(k);
  return f;
}

constexpr int kRate = 8000;  // 8-bit stereo: two bytes a sample frame (a WAV pads an odd size)

// A run of 40 frames whose sound (from emulated time 0) is byte n = n % 251 + 1: which samples a file
// got says where it starts. Returns the WAV's samples and the Y4M's frames.
struct Clip {
  std::vector<std::uint8_t> samples;
  std::vector<std::string> frames;
};
Clip record(std::optional<pc::Nanos> from, double volume = 100) {
  testing_support::TempDir dir;
  host::CaptureOptions o;
  o.audio = dir.file("s.wav");
  o.video = dir.file("v.y4m");
  o.sound.rate = kRate;
  o.sound.sixteen_bit = false;
  o.sound.stereo = true;
  o.from = from;
  o.volume = volume;
  host::Recorder r(o);
  EXPECT_TRUE(r.open());
  r.event({pc::ShowEvent::Kind::play}, 0);
  std::size_t sent = 0;
  for (std::int64_t k = 0; k < 40; ++k) {
    const pc::DisplayedFrame f = frame(k);
    // The sound up to the frame's latch, in uneven pieces as the kit's ticks come.
    const auto upto = 2 * static_cast<std::size_t>(f.time * kRate / pc::kSecond);
    std::vector<std::uint8_t> piece;
    for (; sent < upto; ++sent) piece.push_back(static_cast<std::uint8_t>(sent % 251 + 1));
    r.sound(piece.data(), piece.size());
    r.frame(f, -1);
  }
  EXPECT_TRUE(r.finish());
  Clip c;
  const auto wav = slurp(o.audio);
  c.samples.assign(wav.begin() + 44, wav.end());
  const auto y4m = slurp(o.video);
  const std::string text(y4m.begin(), y4m.end());
  for (auto at = text.find("FRAME\n"); at != std::string::npos;) {
    const auto next = text.find("FRAME\n", at + 1);
    c.frames.push_back(text.substr(at, next - at));
    at = next;
  }
  return c;
}

TEST(Clip, StartsOnTheFrameOnScreenAndThatFramesFirstSample) {
  const Clip whole = record(std::nullopt);
  ASSERT_EQ(whole.frames.size(), 40u);
  // Times inside a frame, on a frame's first instant, and just before one.
  const pc::Nanos times[] = {pc::vga_timing::frame_start(12) + 5 * pc::kMilli, pc::vga_timing::frame_start(20),
                             pc::vga_timing::frame_start(31) - 1};
  for (const pc::Nanos from : times) {
    SCOPED_TRACE(from);
    const std::int64_t k = pc::vga_timing::frame_at(from);
    const Clip clip = record(from);
    EXPECT_TRUE(clip.frames == std::vector<std::string>(whole.frames.begin() + k, whole.frames.end()));
    const auto first_sample = 2 * static_cast<std::size_t>((pc::vga_timing::frame_start(k) * kRate + pc::kSecond / 2) / pc::kSecond);
    ASSERT_EQ(clip.samples.size(), whole.samples.size() - first_sample);
    EXPECT_TRUE(std::equal(clip.samples.begin(), clip.samples.end(), whole.samples.begin() + static_cast<std::ptrdiff_t>(first_sample)));
  }
}

TEST(Clip, VolumeScalesEverySampleAndZeroIsSilence) {
  const Clip whole = record(std::nullopt);
  const struct {
    double percent;
    double factor;
  } cases[] = {{50, 0.5}, {0, 0.0}, {70.8, 0.708}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.percent);
    const Clip quiet = record(std::nullopt, c.percent);
    ASSERT_EQ(quiet.samples.size(), whole.samples.size());
    for (std::size_t i = 0; i < whole.samples.size(); ++i)
      ASSERT_EQ(quiet.samples[i] - 128, std::lround((whole.samples[i] - 128) * c.factor)) << i;
  }
}

TEST(Clip, OptionsRefuseAClipThatEndsBeforeItStartsOrFramesBeforeIt) {
  const struct {
    std::vector<std::string> args;
    std::string error;  // empty: accepted
  } cases[] = {
      {{"--from", "1:00", "--until", "1:10", "--log", "x"}, ""},
      {{"--from", "1:10", "--until", "1:00", "--log", "x"}, "--from must come before --until"},
      {{"--from", "10", "--frames", "100", "--png", "p"}, "--frames: frame 100 comes before --from (frame 700)"},
      {{"--from", "10", "--frames", "701", "--png", "p"}, ""},
      {{"--log", "x", "--volume", "250"}, "--volume: the volume must be a percentage, 0 to 200: \"250\""},
      {{"--log", "x", "--volume", "1,5"}, "--volume: the volume must be a percentage, 0 to 200: \"1,5\""},
      {{"--log", "x", "--volume", "35.5"}, ""},
  };
  for (const auto& c : cases) {
    host::CaptureOptions o;
    const host::CommandLine line = host::parse_capture_args(c.args, o);
    EXPECT_EQ(line.error, c.error) << c.args[2] << " " << c.args[3];
    EXPECT_EQ(line.outcome == host::CommandLine::run, c.error.empty()) << c.args[2] << " " << c.args[3];
  }
}

}  // namespace
