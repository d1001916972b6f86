// tonvex-capture: the show recorded on its emulated clock, faster than real time, frame-exact.
#include "host/capture/capture.h"

int main(int argc, char** argv) { return host::capture_main(argc, argv); }
