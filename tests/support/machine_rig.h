// A machine made current with a host that keeps every latched frame: what the tests of the machine's
// devices and clock share.
#pragma once

#include <vector>

#include "pc/pc.h"

namespace testing_support {

class FrameKeeper : public pc::MachineHost {
 public:
  void frame_latched(const pc::DisplayedFrame& f) override { frames.push_back(f); }
  std::vector<pc::DisplayedFrame> frames;
};

struct MachineRig {
  pc::Machine machine;
  pc::Runtime runtime;
  FrameKeeper host;
  pc::Session session{machine, runtime};
  MachineRig() { machine.set_host(&host); }
  ~MachineRig() { machine.set_host(nullptr); }
};

}  // namespace testing_support
