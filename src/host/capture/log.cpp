/*
 * Turns what the recorder sees into JSON lines and passes them to the LogWriter, which does the
 * file work. A displayed frame goes out as a head and a tail with its video memory between them,
 * so the writer can put that hash in later; the DAC's hash is worked out here at once. Events,
 * marks and modes are finished lines for the same writer, which keeps them in order with the
 * frames. The last DAC hash is kept from call to call, so frames must come in display order.
 */
#include "host/capture/log.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace host {

// An empty block gives the starting value itself. The product wraps modulo 2^64, as unsigned
// arithmetic does.
std::uint64_t fnv1a64(const std::uint8_t* data, std::size_t n) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (std::size_t i = 0; i < n; ++i) {
    h ^= data[i];
    h *= 0x100000001b3ull;
  }
  return h;
}

void fnv1a64_four(const std::uint8_t* const data[4], std::size_t n, std::uint64_t out[4]) {
  std::uint64_t h0 = 0xcbf29ce484222325ull, h1 = h0, h2 = h0, h3 = h0;
  const std::uint8_t *d0 = data[0], *d1 = data[1], *d2 = data[2], *d3 = data[3];
  for (std::size_t i = 0; i < n; ++i) {
    h0 = (h0 ^ d0[i]) * 0x100000001b3ull;
    h1 = (h1 ^ d1[i]) * 0x100000001b3ull;
    h2 = (h2 ^ d2[i]) * 0x100000001b3ull;
    h3 = (h3 ^ d3[i]) * 0x100000001b3ull;
  }
  out[0] = h0;
  out[1] = h1;
  out[2] = h2;
  out[3] = h3;
}

// Leading zeros are kept, so the text is 16 characters for any hash; dac_hash copies it into an
// array of just that size.
std::string hash_hex(std::uint64_t h) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

std::string mode_name(std::uint8_t mode) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02Xh", mode);
  return buf;
}

namespace {

// A JSON string: the show's texts are plain ASCII file names, but quote and escape whatever comes.
std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace

bool is_integer_text(const std::string& s) {
  if (s.empty() || s.size() > 18) return false;
  // A minus counts only in first place and with something after it: "-5" passes, "-" and "5-"
  // don't.
  for (std::size_t i = 0; i < s.size(); ++i)
    if (!(std::isdigit(static_cast<unsigned char>(s[i])) || (i == 0 && s[i] == '-' && s.size() > 1))) return false;
  return true;
}

std::string event_json(const pc::ShowEvent& e, pc::Nanos t) {
  std::string out = "{\"event\":" + quoted(e.name());
  if (e.kind == pc::ShowEvent::Kind::open) out += ",\"file\":" + quoted(e.file);
  if (e.kind == pc::ShowEvent::Kind::exit) out += ",\"status\":" + std::to_string(e.status);
  return out + ",\"t\":" + std::to_string(t) + "}";
}

bool CaptureLog::open(const std::string& path, std::string& error) { return writer_.open(path, error); }

namespace {

// Appends the decimal digits of v.
void put_number(std::string& to, long long v) {
  // The longest value, -9223372036854775808, takes 20 characters. to_chars writes no terminator,
  // so the length comes from the end pointer.
  char digits[24];
  to.append(digits, static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, v).ptr - digits));
}

}  // namespace

std::string_view CaptureLog::dac_hash(const pc::DisplayedFrame& frame) {
  if (!have_last_ || !frame.colours_repeat) {
    const std::string hex = hash_hex(fnv1a64(frame.dac.data(), frame.dac.size()));
    std::copy(hex.begin(), hex.end(), last_dac_hash_.begin());
  }
  return {last_dac_hash_.data(), last_dac_hash_.size()};
}

void CaptureLog::frame(const pc::DisplayedFrame& frame, std::int32_t sync) {
  // Made up in buffers kept from frame to frame, as
  // snprintf("{\"frame\":%lld,\"t\":%lld,\"mode\":\"%02Xh\",\"sync\":%d,\"vram\":\"") would.
  head_.assign("{\"frame\":");
  put_number(head_, frame.number);
  head_.append(",\"t\":");
  put_number(head_, frame.time);
  head_.append(",\"mode\":\"").append(mode_name(frame.mode)).append("\",\"sync\":");
  put_number(head_, sync);
  head_.append(",\"vram\":\"");
  // dac_hash reads have_last_, so it has to run before that is set below: the first frame's
  // colours must be hashed whatever colours_repeat says.
  tail_.assign("\",\"dac\":\"").append(dac_hash(frame)).append("\"}\n");
  // About half of the show's frames repeat the one before (the machine marks them): their line takes its
  // hash again.
  const bool repeat = have_last_ && frame.vram_repeats;
  have_last_ = true;
  writer_.frame_line(head_, repeat ? nullptr : frame.vram.data(), tail_);
}

void CaptureLog::event(const pc::ShowEvent& e, pc::Nanos t) { writer_.line(event_json(e, t) + "\n"); }

void CaptureLog::mark(std::int32_t value, pc::Nanos heard) {
  // With the longest value and time the line is 62 characters, so it is never cut.
  char line[96];
  const int n = std::snprintf(line, sizeof line, "{\"event\":\"mark\",\"value\":%d,\"t\":%lld}\n",
                              static_cast<int>(value), static_cast<long long>(heard));
  writer_.line({line, static_cast<std::size_t>(n)});
}

void CaptureLog::mode(std::uint8_t mode, pc::Nanos t) {
  char line[96];
  const int n = std::snprintf(line, sizeof line, "{\"event\":\"mode\",\"mode\":\"%s\",\"t\":%lld}\n",
                              mode_name(mode).c_str(), static_cast<long long>(t));
  writer_.line({line, static_cast<std::size_t>(n)});
}

bool CaptureLog::close(std::string& error) { return writer_.close(error); }

}  // namespace host
