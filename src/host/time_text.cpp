#include "host/time_text.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace host {

bool all_digits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

std::optional<std::int64_t> parse_count(const std::string& s) {
  if (!all_digits(s) || s.size() > 18) return std::nullopt;
  return std::stoll(s);
}

namespace {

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

}  // namespace host
