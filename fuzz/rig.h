// What the fuzz targets share: a scratch folder in memory, and a fresh machine, run-time library and kit
// for one input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "kit/kit.h"
#include "pc/pc.h"
#include "show/sequence.h"

namespace fuzz {

// A folder of this process's own, on tmpfs where there is one; removed when the process ends.
const std::string& scratch_folder();
void write_file(const std::string& path, const std::uint8_t* data, std::size_t size);

// Ends the process as a failed input: libFuzzer and the replaying tests both see the abort.
[[noreturn]] void broken(const char* promise);

class Rig {
 public:
  // Sound at the lowest rate: the targets are about the kit's promises, not the mix.
  Rig();
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;

  pc::Machine machine;
  pc::Runtime runtime;
  std::string out, err;

 private:
  show::ShowRun run_;
};

}  // namespace fuzz
