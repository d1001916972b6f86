// What tonvex-capture is asked to write, and the parsing of its command line: emulated times ("90",
// "12.5s", "250ms", "2m", "1:02.5"), lists of frames (frame numbers, ranges "100-120", or emulated times,
// which stand for the frame displayed at that time) and image sizes ("1280x960").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/command_line.h"
#include "host/image.h"
#include "host/time_text.h"
#include "kit/menu.h"
#include "pc/clock.h"

namespace host {

struct FrameRange {
  std::int64_t first = 0;
  std::int64_t last = 0;  // inclusive
};

// How .mp4 and .mkv video is encoded: share (the default), a file small enough to send, made quickly;
// fast, quicker still and sharper, into a file about three times larger; small, the sharpest for its
// size, slowly.
enum class VideoQuality { share, fast, small };

struct CaptureOptions {
  std::string data_folder;  // empty: not named (the current folder, or the installed one)
  std::string video;  // .y4m, .mp4 or .mkv
  std::string audio;  // .wav
  std::string png_folder;
  std::string dump_folder;
  std::vector<FrameRange> frames;
  std::optional<ImageSize> png_scale;    // none: 320 x 200
  ImageSize video_size{1280, 960};       // .mp4 and .mkv only
  VideoQuality quality = VideoQuality::share;  // .mp4 and .mkv only
  std::string log;
  std::optional<pc::Nanos> esc_at;
  pc::Nanos until = 15 * 60 * pc::kSecond;
  // A clip: the recording starts with the frame on screen at this emulated time and the sound from that
  // frame's start; the log from the first line at or after it. The show still runs from its start.
  std::optional<pc::Nanos> from;
  double volume = 100;  // percent of the mix, in the WAV and the .mp4/.mkv sound
  kit::Settings sound;  // 44100 Hz, 16-bit, stereo
  bool progress = true;  // still only when standard error is a terminal
};

// "12,100-120,5s,1:02": frame numbers and ranges of them; anything with a unit or a colon is a time.
std::optional<std::vector<FrameRange>> parse_frame_list(const std::string& text);
bool frame_selected(const std::vector<FrameRange>& frames, std::int64_t number);

// Fills options from the command line; a mistake's message names it.
CommandLine parse_capture_args(const std::vector<std::string>& args, CaptureOptions& options);

// The recorder's options as its parser and its help know them, writing into options.
std::vector<CommandOption> capture_option_table(CaptureOptions& options, bool& have_frames);
extern const CommandHelp kCaptureHelp;

}  // namespace host
