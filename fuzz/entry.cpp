// libFuzzer's entry for one target, chosen at build time (TONVEX_FUZZ_TARGET).
#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return fuzz::TONVEX_FUZZ_TARGET(data, size);
}
