// The window host's entry: the show in an SDL2 window on its own thread, the main thread handling the
// window, input and signals.
#pragma once

namespace host {

int window_main(int argc, char** argv);

}  // namespace host
