/*
 * Reads a log back into memory, one map of field texts for each line. read_log loads the whole
 * file, cuts it at the newlines and gives each piece to parse_log_line, which walks it once with a
 * single index. The first line that isn't one flat object of strings and integers ends the
 * reading, with its number in the message. Numbers stay text until LogLine::number converts them.
 */
#include "host/capture/log_reader.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "host/capture/log.h"

namespace host {

std::string LogLine::text(const std::string& key) const {
  const auto it = fields.find(key);
  return it == fields.end() ? "" : it->second;
}

// is_integer_text lets through at most 18 characters, so stoll can neither overflow nor throw.
std::int64_t LogLine::number(const std::string& key) const {
  const std::string v = text(key);
  return is_integer_text(v) ? std::stoll(v) : 0;
}

std::optional<LogLine> parse_log_line(const std::string& line) {
  LogLine out;
  std::size_t i = 0;
  auto skip = [&] {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  };
  // Starts on the opening quote and leaves i just past the closing one; false if the line ends
  // first.
  auto string_at = [&](std::string& value) {
    if (i >= line.size() || line[i] != '"') return false;
    ++i;
    value.clear();
    while (i < line.size() && line[i] != '"') {
      if (line[i] == '\\') {
        if (++i >= line.size()) return false;
        if (line[i] == 'u') {
          if (i + 4 >= line.size()) return false;
          value += static_cast<char>(std::stoi(line.substr(i + 1, 4), nullptr, 16));
          // Leaves i on the last hex digit; the ++i below steps past it.
          i += 4;
        } else {
          value += line[i];
        }
      } else {
        value += line[i];
      }
      ++i;
    }
    if (i >= line.size()) return false;
    ++i;
    return true;
  };
  skip();
  if (i >= line.size() || line[i++] != '{') return std::nullopt;
  for (;;) {
    skip();
    std::string key, value;
    if (!string_at(key)) return std::nullopt;
    skip();
    if (i >= line.size() || line[i++] != ':') return std::nullopt;
    skip();
    if (i < line.size() && line[i] == '"') {
      if (!string_at(value)) return std::nullopt;
    } else {
      const std::size_t start = i;
      while (i < line.size() && (line[i] == '-' || std::isdigit(static_cast<unsigned char>(line[i])))) ++i;
      value = line.substr(start, i - start);
      if (!is_integer_text(value)) return std::nullopt;
    }
    // A key that comes twice keeps its later value.
    out.fields[key] = value;
    skip();
    // A comma must bring another key, so {"a":1,} is refused.
    if (i < line.size() && line[i] == ',') {
      ++i;
      continue;
    }
    if (i < line.size() && line[i] == '}') {
      ++i;
      skip();
      return i == line.size() ? std::optional<LogLine>(out) : std::nullopt;
    }
    return std::nullopt;
  }
}

bool read_log(const std::string& path, std::vector<LogLine>& lines, std::string& error) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  std::string text;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  std::fclose(f);
  lines.clear();
  std::size_t start = 0, number = 1;
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    // Without a final newline end is npos, and substr stops at the text's end.
    const std::string line = text.substr(start, end - start);
    const auto parsed = parse_log_line(line);
    if (!parsed) {
      error = path + ":" + std::to_string(number) + ": not a log line";
      return false;
    }
    lines.push_back(*parsed);
    if (end == std::string::npos) break;
    start = end + 1;
    ++number;
  }
  return true;
}

}  // namespace host
