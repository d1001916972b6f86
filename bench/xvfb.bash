# A private X server for the benchmarks that run the window: start_xvfb SCREEN FOLDER starts Xvfb on a
# free display with one screen of SCREEN (WxHxDEPTH), its display number passed through a file in FOLDER,
# sets xvfb to its process id (for the caller's trap to end it) and exports DISPLAY.
start_xvfb() {
  exec 9>"$2/display"
  Xvfb -displayfd 9 -nolisten tcp -screen 0 "$1" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do [[ -s "$2/display" ]] && break; sleep 0.05; done
  export DISPLAY=":$(cat "$2/display")"
}
