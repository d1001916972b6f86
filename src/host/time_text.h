// Times and counts as the programs' command lines write them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "pc/clock.h"

namespace host {

// An emulated time. A bare number is seconds; the units are ns, us, ms, s, m; "M:SS" and "H:MM:SS" take
// decimals on the seconds. Exact to the nanosecond (no floating point).
std::optional<pc::Nanos> parse_time(const std::string& text);

// One digit or more, and nothing else: the numbers on the command lines take no sign, space or point.
bool all_digits(const std::string& text);

// Digits only, at most 18 of them so the value fits.
std::optional<std::int64_t> parse_count(const std::string& s);

}  // namespace host
