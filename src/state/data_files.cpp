#include "state/data_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "pc/pc.h"

namespace show {

bool check_data_files() {
  pc::Runtime& rt = pc::runtime();
  for (const DataFile& file : kDataFiles) {
    // Looked at directly (not through the show's file calls), so the show still opens each file once.
    const std::string path = rt.path_of(file.name);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
      rt.err(std::string("tonvex: ") + file.name + ": " + std::strerror(errno) + "\n");
      return false;
    }
    std::size_t size = 0;
    if (std::fseek(f, 0, SEEK_END) == 0) {
      const long end = std::ftell(f);
      size = end > 0 ? static_cast<std::size_t>(end) : 0;
    }
    std::fclose(f);
    if (size < file.bytes) {
      rt.err(std::string("tonvex: ") + file.name + ": too short: " + std::to_string(size) + " of " +
             std::to_string(file.bytes) + " bytes\n");
      return false;
    }
  }
  return true;
}

}  // namespace show
