/*
 * Supplies the log of a whole show, taken from the environment or else recorded on first use.
 */
#include "support/whole_show_log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "host/capture/capture.h"
#include "support/temp_dir.h"

namespace testing_support {

host::CaptureOptions show_log_options(const std::string& data_folder, const std::string& log) {
  host::CaptureOptions o;
  o.data_folder = data_folder;
  o.log = log;
  o.progress = false;
  return o;
}

std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream f(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(f, line);) lines.push_back(line);
  return lines;
}

const std::string& whole_show_log(const std::string& data_folder) {
  // Initialised once per process: later calls get the same path, whatever data_folder they pass.
  static const std::string path = [&] {
    if (const char* shared = std::getenv("TONVEX_WHOLE_SHOW_LOG"); shared && *shared) return std::string(shared);
    // Static, so the folder and its log outlast this lambda and go at process exit.
    static const TempDir dir;
    const host::CaptureOptions o = show_log_options(data_folder, dir.file("whole-show.jsonl"));
    const host::CaptureOutcome out = host::capture_show(o);
    // EXPECT rather than ASSERT, which cannot return from a function with a value; the path is
    // returned even on failure.
    EXPECT_TRUE(out.written);
    EXPECT_EQ(out.show.status, 0) << out.show.err;
    return o.log;
  }();
  return path;
}

}  // namespace testing_support
