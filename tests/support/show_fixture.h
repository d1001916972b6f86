// A rig for tests of the show: a fresh machine, run-time library and kit on the headless host, with a
// fixture module written as "tonvex.xm" into a temporary folder. start() does what music_start does, so a
// test can then call a scene (or any part of the show) and look at video memory, the DAC and the output.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/headless.h"
#include "pc/pc.h"
#include "show/sequence.h"
#include "support/temp_dir.h"
#include "xm/xm_writer.h"

namespace testing_support {

class ShowRig {
 public:
  explicit ShowRig(const xm::Module& module);
  // The fixture module with the given marks, rows_per_mark rows (of 0.12 s) apart.
  explicit ShowRig(const std::vector<int>& marks, int rows_per_mark = 16);
  ~ShowRig();

  // Set before start().
  host::HeadlessOptions options;
  void press_key_at(pc::Nanos at, std::uint8_t scan_code) { options.keys.push_back({at, scan_code}); }
  void press_esc_at(pc::Nanos at) {
    press_key_at(at, 0x01);
    press_key_at(at, 0x81);
  }

  // Installs the session, resets the show's state and starts the music (music_start).
  void start();
  // Installs the session and resets state, without starting the music.
  void install();

  pc::Machine machine;
  pc::Runtime runtime;
  std::string out, err;
  TempDir dir;
  std::vector<pc::DisplayedFrame> frames;  // latched frames, when keep_frames is set
  bool keep_frames = false;

 private:
  std::unique_ptr<host::HeadlessHost> host_;
  std::optional<show::ShowRun> run_;
};

// A module's bytes as the XM writer writes them.
std::vector<std::uint8_t> module_bytes(const xm::Module& module);

}  // namespace testing_support
