/*
 * Sets up what a fuzz input runs on: an emulated machine whose output lands in strings, and one
 * scratch folder per process. The folder, made on first use, is also the run-time library's
 * folder, so files written there are what the program opens. What one input leaves there stays for
 * the next.
 */
#include "fuzz/rig.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fuzz {
namespace {

struct Scratch {
  std::string path;
  Scratch() {
    namespace fs = std::filesystem;
    const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    path = (base / ("tonvex-fuzz-" + std::to_string(getpid()))).string();
    fs::create_directories(path);
  }
  ~Scratch() {
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

}  // namespace

const std::string& scratch_folder() {
  static Scratch scratch;
  return scratch.path;
}

void write_file(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!f) broken("the scratch folder takes the input's files");
}

void broken(const char* promise) {
  std::fprintf(stderr, "fuzz: broken promise: %s\n", promise);
  std::abort();
}

namespace {

kit::Config low_rate() {
  kit::Config config;
  config.defaults.rate = 8000;
  config.defaults.sixteen_bit = false;
  config.defaults.stereo = false;
  return config;
}

}  // namespace

// run_ is the last member, so it is built after the machine and runtime it takes and destroyed
// before them.
Rig::Rig() : run_(machine, runtime, low_rate()) {
  runtime.set_folder(scratch_folder());
  runtime.out_sink = [this](const std::string& s) { out += s; };
  runtime.err_sink = [this](const std::string& s) { err += s; };
}

}  // namespace fuzz
