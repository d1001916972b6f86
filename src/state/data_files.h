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

// The first scene file in folder that is wrong, as "<file>: <problem>"; empty when every one is right. A
// scene file must be a regular file that opens for reading (it is opened without waiting, so a FIFO in
// its place cannot block), of exactly its layout's size: "tonvex.003: too short: 1000 of 262144 bytes",
// "tonvex.001: Permission denied", "tonvex.002: a directory, not a regular file".
std::string data_file_problem(const std::string& folder);
// The same for one scene file, by its name: empty also for a name that is not a scene file's.
std::string data_file_problem(const std::string& folder, const std::string& name);

// Checks every scene file before anything starts. On the first that is wrong, writes
// "tonvex: <file>: <problem>" on the run-time library's error stream and returns false. The module is
// the sound kit's to check when it loads it: its failures are the kit's errors.
bool check_data_files();

}  // namespace show
