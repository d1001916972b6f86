// SIGINT, SIGTERM and SIGHUP for the recorder: each asks the run to stop in order, as --until does (the
// show shut down, every file closed whole, ffmpeg told to finish), with the signal's conventional status
// (128 + its number: 130, 143, 129). A second one of them leaves at once with that status, for a run
// that is stuck where nothing looks.
#pragma once

#include <string>

namespace host {

void install_stop_signals();
// The first of them that came, or 0.
int stop_signal();
// "SIGINT", "SIGTERM", "SIGHUP".
std::string signal_name(int sig);

}  // namespace host
