// tonvex: the show in a window, with the setup menu on the terminal.
#include "host/window/window_app.h"

int main(int argc, char** argv) { return host::window_main(argc, argv); }
