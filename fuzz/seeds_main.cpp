// tonvex-fuzz-seeds FOLDER: writes the fuzz targets' seed corpus (FOLDER/<target>/...): small modules
// made by our XM writer that reach the parts of the format the show uses (marks on several channels,
// pattern delays, loops and jumps, 8- and 16-bit samples, envelopes), and data-file plans of every kind.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fixtures/fixtures.h"

namespace {

xm::Module busy_module() {
  xm::Module m = fixtures::marks_module({1, 2, 3, 4}, 4, 6);
  // Two marks in one row (the higher channel's stays), a pattern delay on a mark row, a loop and a jump.
  m.patterns[0].at(4, 1) = {0, 0, 0, xm::kEffectSync, 9};
  m.patterns[0].at(8, 2) = {xm::note("C-5"), 1, 0x30, xm::effect_letter('E'), 0xE2};
  m.patterns[0].at(10, 3) = {0, 0, 0, xm::effect_letter('E'), 0x60};
  m.patterns[0].at(12, 3) = {0, 0, 0, xm::effect_letter('E'), 0x62};
  m.patterns[0].at(15, 4) = {0, 0, 0, xm::effect_letter('B'), 0x00};
  m.restart = 0;
  xm::Instrument wide = fixtures::square_instrument();
  wide.name = "wide";
  wide.samples[0].sixteen_bit = true;
  for (std::int8_t v : wide.samples[0].data8) wide.samples[0].data16.push_back(static_cast<std::int16_t>(v * 256));
  wide.samples[0].data8.clear();
  wide.samples[0].loop = xm::Loop::ping_pong;
  wide.panning_envelope.on = true;
  wide.panning_envelope.points = {{0, 0}, {10, 64}, {20, 32}};
  wide.panning_envelope.sustain = 1;
  m.instruments.push_back(wide);
  m.patterns[0].at(0, 5) = {xm::note("E-3"), 2, 0, xm::effect_letter('F'), 3};
  m.linear_frequencies = false;
  return m;
}

void write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tonvex-fuzz-seeds FOLDER\n");
    return 2;
  }
  try {
    namespace fs = std::filesystem;
    const fs::path out = argv[1];
    const std::vector<std::pair<std::string, xm::Module>> modules = {
        {"marks", fixtures::marks_module({1, 2, 3}, 4)},
        {"every-mark", fixtures::marks_module(fixtures::kAwaitedMarks, 1, 3)},
        {"busy", busy_module()},
    };
    for (const char* target : {"module_load", "play"}) {
      fs::create_directories(out / target);
      for (const auto& [name, module] : modules) write(out / target / (name + ".xm"), xm::write(module));
    }
    // Data-file plans: three bytes a file (kind, then how much shorter or longer), then the pictures' fill.
    fs::create_directories(out / "data_files");
    for (std::uint8_t kind = 0; kind < 9; ++kind) {
      std::vector<std::uint8_t> plan(21, 0);
      plan[3 * (kind % 7)] = kind;
      plan[3 * (kind % 7) + 1] = 17;
      for (int i = 0; i < 16; ++i) plan.push_back(static_cast<std::uint8_t>(i * 16));
      write(out / "data_files" / ("kind-" + std::to_string(kind) + ".bin"), plan);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tonvex-fuzz-seeds: %s\n", e.what());
    return 1;
  }
  return 0;
}
