// The whole show's log as the recorder writes it, the show running by itself on the show's data. Under
// ctest it is recorded once for the whole run of the tests (the whole_show_log fixture, which names it in
// TONVEX_WHOLE_SHOW_LOG); a test binary run on its own records it in process, once.
#pragma once

#include <string>
#include <vector>

#include "host/capture/options.h"

namespace testing_support {

// The recorder's options for a run of the show on the data in `data_folder`, logged to `log`, quietly.
host::CaptureOptions show_log_options(const std::string& data_folder, const std::string& log);
// A log's lines as they stand in its file.
std::vector<std::string> lines_of(const std::string& path);

// The path of the log (the fixture's file, or a temporary one of this process's).
const std::string& whole_show_log(const std::string& data_folder);

}  // namespace testing_support
