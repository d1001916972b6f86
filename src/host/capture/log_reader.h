// The recorder's log (log.h) read back: to compare two recordings, and for tests.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace host {

// One line of a log read back: its fields, strings unquoted,
// numbers as their text.
struct LogLine {
  std::map<std::string, std::string> fields;
  bool has(const std::string& key) const { return fields.count(key) != 0; }
  std::string text(const std::string& key) const;
  std::int64_t number(const std::string& key) const;  // 0 if absent or not a number
  bool is_frame() const { return has("frame"); }
  bool is_event(const std::string& name) const { return text("event") == name; }
};
// Parses one line as the log writes them (one flat object of strings and integers); nullopt otherwise.
std::optional<LogLine> parse_log_line(const std::string& line);
// Every line of a log file; false if the file cannot be read or a line does not parse.
bool read_log(const std::string& path, std::vector<LogLine>& lines, std::string& error);

}  // namespace host
