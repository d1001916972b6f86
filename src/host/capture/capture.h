// tonvex-capture: the whole program on the emulated clock alone, recorded. The headless host runs the
// show; the sinks here turn its displayed frames, its mixed sound and its events into files.
#pragma once

#include <string>
#include <vector>

#include "host/capture/options.h"
#include "host/headless.h"

namespace host {

struct CaptureOutcome {
  HeadlessResult show;
  bool written = true;        // every file asked for was written whole
  std::vector<std::string> errors;    // what went wrong with the files, one message each
  std::vector<std::string> warnings;  // chosen frames that were never displayed, ...
};

// Runs the show once and writes what options ask for. The show's own output (the banner, its error lines)
// is in the outcome, not printed.
CaptureOutcome capture_show(const CaptureOptions& options);

// The command: parses arguments, captures, prints the show's output and the recorder's messages, and
// returns the show's exit status (1 if a file could not be written, 2 for a mistake in the arguments).
int capture_main(int argc, char** argv);

}  // namespace host
