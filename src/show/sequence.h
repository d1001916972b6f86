// The program: the data check, then the main sequence.
#pragma once

#include "kit/kit.h"
#include "pc/pc.h"

namespace show {

inline constexpr const char* kBanner = "Zarvonic Production 1996\nDemo called 'Tonvex'\n\n";

// The whole control flow of the show: tables, music, the seven scenes, shut-down, the banner.
void main_sequence();

// What a host runs on the current machine: checks the data files (status 1 if one is wrong), then the
// main sequence. Returns the exit status: 0 at a normal end (ESC included), 255 after a kit error, 1 when
// a scene file could not be read whole or its images not allocated (shut down in order, no banner), and
// the host's status when the host ended the show (Machine::request_stop: shut down in order, banner).
int run_program();

// Everything the sequencer and the scenes keep between operations, back to its values at program start.
void reset_sequencer_state();

// The start of a show run, the same for every host, test and fuzz target: the machine and the run-time
// library made the current ones, the kit set up with config and the sequencer at its values at program
// start; at the end the kit let go (its output stopped and closed) before the machine stops being current.
class ShowRun {
 public:
  ShowRun(pc::Machine& machine, pc::Runtime& runtime, const kit::Config& config);
  ~ShowRun();
  ShowRun(const ShowRun&) = delete;
  ShowRun& operator=(const ShowRun&) = delete;

 private:
  pc::Session session_;
};

// The whole program in a ShowRun: run_program's status.
int run_show(pc::Machine& machine, pc::Runtime& runtime, const kit::Config& config);

}  // namespace show
