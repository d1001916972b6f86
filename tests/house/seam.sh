#!/usr/bin/env bash
# The seam in the build: the recorder and the headless test binaries need none of SDL2, ncurses,
# libasound and libwayland-client; the window program needs them. Read from each program's dynamic
# section (what it was linked with).
set -euo pipefail
window="$1"; shift
needs() { readelf -d "$1" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'; }

needs "$window" | grep -q '^libSDL2' || { echo "seam: $window does not link SDL2: is this the window program?"; exit 1; }
bad=0
for program in "$@"; do
  if needs "$program" | grep -E '^lib(SDL2|ncurses|tinfo|asound|wayland-client)' >/dev/null; then
    echo "seam: $program links $(needs "$program" | grep -E '^lib(SDL2|ncurses|tinfo|asound|wayland-client)' | tr '\n' ' ')"
    bad=1
  fi
done
(( bad == 0 )) && echo "seam: $# programs link no SDL2, ncurses or libasound"
exit "$bad"
