// The scene data files: raw images, no header, nothing between them, each of a fixed size.
#pragma once

#include <cstddef>
#include <string>

namespace show {

struct DataFile {
  const char* name;
  std::size_t bytes;
};

inline constexpr DataFile kDataFiles[7] = {
    {"tonvex.001", 128'000},  {"tonvex.002", 128'000}, {"tonvex.003", 262'144}, {"tonvex.004", 64'000},
    {"tonvex.005", 1'024'000}, {"tonvex.006", 239'200}, {"tonvex.007", 192'000},
};
inline constexpr const char* kModuleFile = "tonvex.xm";

// The first scene file in folder that does not open or is shorter than its layout, as "<file>: <reason>";
// empty when every one is there.
std::string data_file_problem(const std::string& folder);

// Checks that every scene file opens and holds at least its layout's bytes. On the first that does not,
// writes "tonvex: <file>: <reason>" on the run-time library's error stream and returns false.
bool check_data_files();

}  // namespace show
