// The fuzz targets on every input kept in fuzz/: the seed corpus, and each input that once crashed or
// hung a target (fuzz/found/<target>/), so that a fault the fuzzer found stays found. Built with the
// ordinary compiler; in the sanitizer build the sanitizers check each run as libFuzzer's would.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/harness.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> inputs_of(const std::string& target) {
  std::vector<fs::path> inputs;
  for (const char* kind : {"corpus", "found"}) {
    const fs::path folder = fs::path(TONVEX_FUZZ_DIR) / kind / target;
    if (!fs::is_directory(folder)) continue;
    for (const auto& e : fs::directory_iterator(folder))
      if (e.is_regular_file()) inputs.push_back(e.path());
  }
  return inputs;
}

class FuzzReplay : public testing::TestWithParam<fuzz::Target> {};

TEST_P(FuzzReplay, EveryKeptInputRunsClean) {
  const fuzz::Target target = GetParam();
  const std::vector<fs::path> inputs = inputs_of(target.name);
  ASSERT_FALSE(inputs.empty()) << "no corpus for " << target.name;
  for (const fs::path& input : inputs) {
    SCOPED_TRACE(input.string());
    std::ifstream f(input, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    EXPECT_EQ(target.run(bytes.data(), bytes.size()), 0);  // a broken promise aborts the whole test
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, testing::ValuesIn(fuzz::kTargets),
                         [](const testing::TestParamInfo<fuzz::Target>& p) { return std::string(p.param.name); });

}  // namespace
