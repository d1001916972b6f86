#include "host/capture/options.h"

#include <cctype>

namespace host {
namespace {

bool all_digits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

// Digits only, at most 18 of them so the value fits.
std::optional<std::int64_t> parse_count(const std::string& s) {
  if (!all_digits(s) || s.size() > 18) return std::nullopt;
  return std::stoll(s);
}

// "12" or "12.345" in a unit of unit_ns nanoseconds; more than 9 decimals are not accepted.
std::optional<pc::Nanos> parse_decimal(const std::string& s, pc::Nanos unit_ns) {
  const auto dot = s.find('.');
  const std::string whole = s.substr(0, dot);
  const std::string frac = dot == std::string::npos ? "" : s.substr(dot + 1);
  if (whole.empty() && frac.empty()) return std::nullopt;
  if (!whole.empty() && !all_digits(whole)) return std::nullopt;
  if (dot != std::string::npos && (frac.empty() || !all_digits(frac) || frac.size() > 9)) return std::nullopt;
  const std::int64_t w = whole.empty() ? 0 : parse_count(whole).value_or(-1);
  // Nothing longer than a day: keeps every product below in range.
  if (w < 0 || w > 24 * 3600 * pc::kSecond / unit_ns) return std::nullopt;
  std::int64_t f = frac.empty() ? 0 : std::stoll(frac);
  std::int64_t scale = 1;
  for (std::size_t i = 0; i < frac.size(); ++i) scale *= 10;
  // The fraction of a unit in nanoseconds: f / scale * unit_ns, rounded down. For units of a second and
  // more, go through whole nanoseconds of a second first so that the product stays small.
  pc::Nanos part;
  if (unit_ns >= pc::kSecond) {
    f *= pc::kSecond / scale;  // nanoseconds of one second
    part = f * (unit_ns / pc::kSecond);
  } else {
    part = f * unit_ns / scale;
  }
  return w * unit_ns + part;
}

bool has_unit_or_colon(const std::string& s) {
  for (char c : s)
    if (std::isalpha(static_cast<unsigned char>(c)) || c == ':') return true;
  return false;
}

}  // namespace

std::optional<pc::Nanos> parse_time(const std::string& text) {
  if (text.empty()) return std::nullopt;
  if (text.find(':') != std::string::npos) {
    // [H:]M:SS(.frac): the seconds field has two digits before any decimals, minutes below 60 after hours.
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
      const auto colon = text.find(':', start);
      parts.push_back(text.substr(start, colon - start));
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
    if (parts.size() > 3) return std::nullopt;
    const std::string& sec = parts.back();
    if (sec.size() < 2 || !std::isdigit(static_cast<unsigned char>(sec[0])) ||
        !std::isdigit(static_cast<unsigned char>(sec[1])) || (sec.size() > 2 && sec[2] != '.'))
      return std::nullopt;
    const auto seconds = parse_decimal(sec, pc::kSecond);
    if (!seconds || *seconds >= 60 * pc::kSecond) return std::nullopt;
    pc::Nanos total = *seconds;
    pc::Nanos unit = 60 * pc::kSecond;
    for (std::size_t i = parts.size() - 1; i-- > 0;) {
      const auto n = parse_count(parts[i]);
      if (!n || (i > 0 && *n >= 60) || *n > 24 * 60) return std::nullopt;
      total += *n * unit;
      unit *= 60;
    }
    return total;
  }
  std::size_t end = text.size();
  while (end > 0 && std::isalpha(static_cast<unsigned char>(text[end - 1]))) --end;
  const std::string number = text.substr(0, end), unit = text.substr(end);
  pc::Nanos unit_ns;
  if (unit.empty() || unit == "s") unit_ns = pc::kSecond;
  else if (unit == "ms") unit_ns = pc::kMilli;
  else if (unit == "us") unit_ns = pc::kMicro;
  else if (unit == "ns") unit_ns = 1;
  else if (unit == "m" || unit == "min") unit_ns = 60 * pc::kSecond;
  else return std::nullopt;
  return parse_decimal(number, unit_ns);
}

std::optional<std::vector<FrameRange>> parse_frame_list(const std::string& text) {
  std::vector<FrameRange> frames;
  std::size_t start = 0;
  for (;;) {
    const auto comma = text.find(',', start);
    const std::string item = text.substr(start, comma - start);
    if (has_unit_or_colon(item)) {
      const auto t = parse_time(item);
      if (!t) return std::nullopt;
      const std::int64_t k = pc::vga_timing::frame_at(*t);
      frames.push_back({k, k});
    } else if (const auto dash = item.find('-'); dash != std::string::npos) {
      const auto a = parse_count(item.substr(0, dash)), b = parse_count(item.substr(dash + 1));
      if (!a || !b || *b < *a) return std::nullopt;
      frames.push_back({*a, *b});
    } else {
      const auto n = parse_count(item);
      if (!n) return std::nullopt;
      frames.push_back({*n, *n});
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return frames;
}

bool frame_selected(const std::vector<FrameRange>& frames, std::int64_t number) {
  for (const FrameRange& r : frames)
    if (number >= r.first && number <= r.last) return true;
  return false;
}

std::optional<ImageSize> parse_size(const std::string& text) {
  const auto x = text.find('x');
  if (x == std::string::npos) return std::nullopt;
  const auto w = parse_count(text.substr(0, x)), h = parse_count(text.substr(x + 1));
  if (!w || !h || *w < 1 || *h < 1 || *w > 8192 || *h > 8192) return std::nullopt;
  return ImageSize{static_cast<int>(*w), static_cast<int>(*h)};
}

const char* const kCaptureUsage =
    "usage: tonvex-capture [options]\n"
    "Runs the show on its emulated clock (no window, no sound device) and records it.\n"
    "  --data DIR           the folder of the data files (default: the current folder)\n"
    "  --video FILE         every displayed frame: .y4m (320x200), or .mp4/.mkv through ffmpeg, with sound\n"
    "  --video-size WxH     the size of .mp4/.mkv video, 4:3 with sharp pixels (default 1280x960)\n"
    "  --audio FILE.wav     the mixed sound, from emulated time 0, sample-exact against the frames\n"
    "  --png DIR            the frames of --frames as PNG (320x200, or --scale WxH)\n"
    "  --dump DIR           the frames of --frames as raw video memory (.vram) and DAC (.dac)\n"
    "  --frames LIST        frame numbers, ranges (100-120) or emulated times (5s, 1:02.5), comma-separated\n"
    "  --scale WxH          the size of the PNG pictures\n"
    "  --log FILE           JSON lines: one per displayed frame, and the show's events in order\n"
    "  --esc-at TIME        press ESC at this emulated time\n"
    "  --until TIME         press ESC at this emulated time if the show is still running (default 15m)\n"
    "  --rate HZ            mixing rate, 8000 to 48000 (default 44100)\n"
    "  --bits 8|16          sample size (default 16)\n"
    "  --channels 1|2       mono or stereo (default 2)\n"
    "  --no-progress        no progress line on standard error\n";

bool parse_capture_args(const std::vector<std::string>& args, CaptureOptions& options, std::string& error) {
  bool have_frames = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i], value;
    bool inline_value = false;
    if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      inline_value = true;
    }
    auto take = [&]() -> bool {
      if (inline_value) return true;
      if (i + 1 >= args.size()) {
        error = name + " needs a value";
        return false;
      }
      value = args[++i];
      return true;
    };
    auto bad = [&](const std::string& what) {
      error = name + ": " + what + ": \"" + value + "\"";
      return false;
    };
    if (name == "--no-progress") {
      options.progress = false;
      continue;
    }
    if (name == "--help" || name == "-h") {
      error = "help";
      return false;
    }
    if (!take()) return false;
    if (name == "--data") {
      options.data_folder = value;
    } else if (name == "--video") {
      const auto dot = value.rfind('.');
      const std::string ext = dot == std::string::npos ? "" : value.substr(dot);
      if (ext != ".y4m" && ext != ".mp4" && ext != ".mkv") return bad("the name must end in .y4m, .mp4 or .mkv");
      options.video = value;
    } else if (name == "--audio") {
      if (value.size() < 5 || value.substr(value.size() - 4) != ".wav") return bad("the name must end in .wav");
      options.audio = value;
    } else if (name == "--png") {
      options.png_folder = value;
    } else if (name == "--dump") {
      options.dump_folder = value;
    } else if (name == "--frames") {
      auto frames = parse_frame_list(value);
      if (!frames) return bad("not a list of frame numbers, ranges or times");
      options.frames.insert(options.frames.end(), frames->begin(), frames->end());
      have_frames = true;
    } else if (name == "--scale") {
      const auto size = parse_size(value);
      if (!size) return bad("not a size WxH");
      options.png_scale = *size;
    } else if (name == "--video-size") {
      const auto size = parse_size(value);
      if (!size || size->width % 2 || size->height % 2) return bad("not a size WxH with even sides");
      options.video_size = *size;
    } else if (name == "--log") {
      options.log = value;
    } else if (name == "--esc-at" || name == "--until") {
      const auto t = parse_time(value);
      if (!t) return bad("not an emulated time");
      if (name == "--esc-at") options.esc_at = *t;
      else options.until = *t;
    } else if (name == "--rate") {
      const auto r = parse_count(value);
      if (!r || *r < 8000 || *r > 48000) return bad("the rate must be 8000 to 48000");
      options.sound.rate = static_cast<int>(*r);
    } else if (name == "--bits") {
      if (value != "8" && value != "16") return bad("the sample size must be 8 or 16");
      options.sound.sixteen_bit = value == "16";
    } else if (name == "--channels") {
      if (value != "1" && value != "2") return bad("the channels must be 1 or 2");
      options.sound.stereo = value == "2";
    } else {
      error = "unknown option " + name;
      return false;
    }
  }
  const bool want_frames = !options.png_folder.empty() || !options.dump_folder.empty();
  if (want_frames && !have_frames) {
    error = "--png and --dump need --frames";
    return false;
  }
  if (have_frames && !want_frames) {
    error = "--frames needs --png or --dump";
    return false;
  }
  return true;
}

}  // namespace host
