/*
 * Turns the recorder's command line into a CaptureOptions. Each entry of the option table has a
 * handler that checks one value, stores it through a reference, and returns an empty string, or a
 * message when it refuses the value. parse_capture_args runs the table first, then makes the
 * checks that need the whole command line, such as frames asked for with no folder to put them in.
 * Frame lists become inclusive ranges, which frame_selected searches. Because the handlers hold
 * references, the options and the flag given to the table must outlive it.
 */
#include "host/capture/options.h"

#include <cctype>
#include <initializer_list>

namespace host {
namespace {

// Tells a time from a frame number in a list: "5s" and "1:02" are times, while a bare "90" is
// frame 90. The cast matters because isalpha is undefined for a negative char.
bool has_unit_or_colon(const std::string& s) {
  for (char c : s)
    if (std::isalpha(static_cast<unsigned char>(c)) || c == ':') return true;
  return false;
}

}  // namespace

// Splits the text at commas and turns each item into one range, so "12,100-120" gives {12,12} and
// {100,120}. One bad item refuses the whole list. Ranges are neither sorted nor merged: overlaps
// and repeats stay as given.
std::optional<std::vector<FrameRange>> parse_frame_list(const std::string& text) {
  std::vector<FrameRange> frames;
  std::size_t start = 0;
  for (;;) {
    const auto comma = text.find(',', start);
    // For the last item comma is npos; npos - start is still more than what is left, and substr
    // stops at the end of the text.
    const std::string item = text.substr(start, comma - start);
    // Tested before the dash, so an item such as "5s-7s" goes whole to parse_time and is never
    // split as a range.
    if (has_unit_or_colon(item)) {
      const auto t = parse_time(item);
      if (!t) return std::nullopt;
      const std::int64_t k = pc::vga_timing::frame_at(*t);
      frames.push_back({k, k});
    } else if (const auto dash = item.find('-'); dash != std::string::npos) {
      const auto a = parse_count(item.substr(0, dash)), b = parse_count(item.substr(dash + 1));
      // Equal ends are accepted as a range of one frame; reversed ones, such as 120-100, are
      // refused.
      if (!a || !b || *b < *a) return std::nullopt;
      frames.push_back({*a, *b});
    } else {
      const auto n = parse_count(item);
      if (!n) return std::nullopt;
      frames.push_back({*n, *n});
    }
    if (comma == std::string::npos) break;
    // After a trailing comma start equals the text's size, which substr still accepts: the item is
    // then empty and goes to parse_count like any other.
    start = comma + 1;
  }
  return frames;
}

// Both ends count as inside. An empty list selects no frame.
bool frame_selected(const std::vector<FrameRange>& frames, std::int64_t number) {
  for (const FrameRange& r : frames)
    if (number >= r.first && number <= r.last) return true;
  return false;
}

namespace {

// A table entry whose value, a file's or a folder's name, is kept as it is; an empty one is a mistake, as
// it would silently mean another (the current folder, no file).
CommandOption text_option(const char* name, const char* value, const char* help, std::string& into) {
  return {name, value, help, [&into](const std::string& v) {
            if (v.empty()) return std::string("an empty name");
            into = v;
            return std::string();
          }};
}

// Whether the name ends in one of the extensions, with something before it.
bool ends_in(const std::string& value, std::initializer_list<const char*> extensions) {
  // The strict size comparison refuses a bare ".wav", which has no name before the extension. Case
  // counts: ".WAV" does not match ".wav".
  for (const char* e : extensions)
    if (value.size() > std::string_view(e).size() && value.ends_with(e)) return true;
  return false;
}

// An emulated time (parse_time) into target.
template <class Target>
CommandOption time_option(const char* name, const char* help, Target& target) {
  // Target is a template parameter so that one handler can fill a plain time (until) as well as an
  // optional one (from, esc_at). The target is left as it was when the value is refused.
  return {name, "TIME", help, [&target](const std::string& v) -> std::string {
            const auto t = parse_time(v);
            if (!t) return "not an emulated time";
            target = *t;
            return {};
          }};
}

// A size WxH (parse_size) into target; with even_sides, each side a multiple of 2.
template <class Target>
CommandOption size_option(const char* name, const char* help, Target& target, bool even_sides) {
  // With even_sides, 1281x960 is refused because 1281 % 2 is 1. The flag is captured by value,
  // since the handler runs after this function has returned; the target is captured by reference.
  return {name, "WxH", help, [&target, even_sides](const std::string& v) -> std::string {
            const auto size = parse_size(v);
            if (!size || (even_sides && (size->width % 2 || size->height % 2)))
              return even_sides ? "not a size WxH with even sides" : "not a size WxH";
            target = *size;
            return {};
          }};
}

}  // namespace

// have_frames reports that --frames was given. Whether that fits the other options can't be judged
// in the handler, as --png or --dump may come later on the command line.
std::vector<CommandOption> capture_option_table(CaptureOptions& o, bool& have_frames) {
  std::vector<CommandOption> table = {
      text_option("data", "DIR",
                  "the folder of the show's data (see Files below)",
                  o.data_folder),
      {"video", "FILE", "every displayed frame: .y4m (320x200), or .mp4/.mkv through ffmpeg, with sound",
       [&o](const std::string& v) -> std::string {
         if (!ends_in(v, {".y4m", ".mp4", ".mkv"})) return "the name must end in .y4m, .mp4 or .mkv";
         o.video = v;
         return {};
       }},
      size_option("video-size", "the size of .mp4/.mkv video, 4:3 with sharp pixels (default 1280x960)",
                  o.video_size, true),
      {"quality", "share|fast|small",
       ".mp4/.mkv small enough to share (default), quicker and larger, or sharpest for its size, slowly",
       [&o](const std::string& v) -> std::string {
         if (v != "share" && v != "fast" && v != "small") return "the quality must be share, fast or small";
         // The check above leaves only three values, so the last branch can only mean small.
         o.quality = v == "share" ? VideoQuality::share : v == "fast" ? VideoQuality::fast : VideoQuality::small;
         return {};
       }},
      {"audio", "FILE.wav", "the mixed sound, from emulated time 0, sample-exact against the frames",
       [&o](const std::string& v) -> std::string {
         if (!ends_in(v, {".wav"})) return "the name must end in .wav";
         o.audio = v;
         return {};
       }},
      text_option("png", "DIR", "the frames of --frames as PNG (320x200, or --scale WxH)", o.png_folder),
      text_option("dump", "DIR", "the frames of --frames as raw video memory (.vram) and DAC (.dac)",
                  o.dump_folder),
      {"frames", "LIST", "frame numbers, ranges (100-120) or emulated times (5s, 1:02.5), comma-separated",
       [&o, &have_frames](const std::string& v) -> std::string {
         auto frames = parse_frame_list(v);
         if (!frames) return "not a list of frame numbers, ranges or times";
         // Appends where the other handlers here overwrite: a second --frames adds to the first.
         o.frames.insert(o.frames.end(), frames->begin(), frames->end());
         have_frames = true;
         return {};
       }},
      size_option("scale", "the size of the PNG pictures", o.png_scale, false),
      {"log", "FILE", "JSON lines: one per displayed frame, and the show's events in order",
       [&o](const std::string& v) -> std::string {
         // Standard output carries the show's own output (the banner).
         if (v == "-") return "standard output is the show's: name a file";
         if (v.empty()) return "an empty name";
         o.log = v;
         return {};
       }},
      time_option("esc-at", "press ESC at this emulated time", o.esc_at),
      time_option("from", "record only from here on (video, sound, PNG, log), from the frame on screen then",
                  o.from),
      time_option("until", "end the run here if the show is still running, status 3 (default 15m)", o.until),
  };
  for (CommandOption& option : sound_format_options(o.sound)) table.push_back(std::move(option));
  table.push_back(volume_option(o.volume, "the level of the WAV and .mp4/.mkv sound"));
  // There is no value name, and the handler ignores its argument.
  table.push_back({"no-progress", nullptr, "no progress line on standard error", [&o](const std::string&) {
                     o.progress = false;
                     return std::string();
                   }});
  return table;
}

const CommandHelp kCaptureHelp = {
    "tonvex-capture",
    "Runs the Tonvex show on its emulated clock (no window, no sound device, no setup menu), faster than\n"
    "real time, and records what a viewer would have seen and heard, frame-exact. The banner and the exit\n"
    "status are the show's.\n",
    "TIME is emulated time: a number of seconds, with a unit (ns, us, ms, s, m), or M:SS / H:MM:SS.\n"
    "\n"
    "Files:\n"
    "  The show's data (tonvex.xm, tonvex.001 to tonvex.007) is read from --data DIR, else from the current\n"
    "  folder if it holds it, else from the installed data folder:\n"
    "    @DATADIR@\n"
    "  In the source tree, `make` makes it in build/data.\n"};

// The handlers write into options as they go, so after a mistake options may be partly filled and
// should not be used.
CommandLine parse_capture_args(const std::vector<std::string>& args, CaptureOptions& options) {
  bool have_frames = false;
  // The table is a temporary that is gone after this statement, so its reference to the local
  // have_frames does not outlive the flag.
  const CommandLine line = parse_command_line(args, capture_option_table(options, have_frames));
  if (line.outcome != CommandLine::run) return line;
  // Frames and folders need each other: either one alone is a mistake. Past these two checks,
  // want_frames also means that there are frames to write, which is why the check for an empty
  // recording can rely on it.
  const bool want_frames = !options.png_folder.empty() || !options.dump_folder.empty();
  if (want_frames && !have_frames) return {CommandLine::mistake, "--png and --dump need --frames"};
  if (have_frames && !want_frames) return {CommandLine::mistake, "--frames needs --png or --dump"};
  // A run that writes nothing would look like a recording that worked.
  if (!want_frames && options.video.empty() && options.audio.empty() && options.log.empty())
    return {CommandLine::mistake, "nothing to write: name --video FILE, --audio FILE.wav, --log FILE or --png DIR"};
  if (options.from) {
    if (*options.from >= options.until) return {CommandLine::mistake, "--from must come before --until"};
    // --from is turned into a frame by the same function as the times in --frames, so "--from 5s
    // --frames 5s" agrees with itself. Only the start of a range is compared: if --from falls on
    // frame 350, the range 340-360 is refused, although part of it would be recorded.
    const std::int64_t first = pc::vga_timing::frame_at(*options.from);
    for (const FrameRange& r : options.frames)
      if (r.first < first)
        return {CommandLine::mistake, "--frames: frame " + std::to_string(r.first) + " comes before --from (frame " +
                                          std::to_string(first) + ")"};
  }
  return line;
}

}  // namespace host
