#include "support/whole_show_log.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "host/capture/capture.h"
#include "support/temp_dir.h"

namespace testing_support {

const std::string& whole_show_log(const std::string& data_folder) {
  static const std::string path = [&] {
    if (const char* shared = std::getenv("TONVEX_WHOLE_SHOW_LOG"); shared && *shared) return std::string(shared);
    static const TempDir dir;
    host::CaptureOptions o;
    o.data_folder = data_folder;
    o.log = dir.file("whole-show.jsonl");
    o.progress = false;
    const host::CaptureOutcome out = host::capture_show(o);
    EXPECT_TRUE(out.written);
    EXPECT_EQ(out.show.status, 0) << out.show.err;
    return o.log;
  }();
  return path;
}

}  // namespace testing_support
