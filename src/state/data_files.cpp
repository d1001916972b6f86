#include "state/data_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "pc/pc.h"

namespace show {

std::string data_file_problem(const std::string& folder) {
  for (const DataFile& file : kDataFiles) {
    // Looked at directly (not through the show's file calls), so the show still opens each file once.
    const std::string path = pc::Runtime::path_in(folder, file.name);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return std::string(file.name) + ": " + std::strerror(errno);
    std::size_t size = 0;
    if (std::fseek(f, 0, SEEK_END) == 0) {
      const long end = std::ftell(f);
      size = end > 0 ? static_cast<std::size_t>(end) : 0;
    }
    std::fclose(f);
    if (size < file.bytes)
      return std::string(file.name) + ": too short: " + std::to_string(size) + " of " + std::to_string(file.bytes) +
             " bytes";
  }
  return {};
}

bool check_data_files() {
  pc::Runtime& rt = pc::runtime();
  const std::string problem = data_file_problem(rt.folder());
  if (problem.empty()) return true;
  rt.err("tonvex: " + problem + "\n");
  return false;
}

}  // namespace show
