// tonvex in a web page: the show as WebAssembly, started by the page once its data files are in place.
#include "host/web/web_host.h"

int main() { return host::web_main(); }
