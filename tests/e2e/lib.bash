# Shared helpers for the end-to-end scripts: a private X server, a scratch folder, waiting on events.
# Every wait is bounded and polls for an event (a window, an exit); none sleeps a fixed time for its answer.
set -euo pipefail

fail() {
  echo "FAIL: $*" >&2
  # A display that went away mid-test: say whether its server is still there and what it said.
  if [[ -n "${xvfb_pid:-}" ]] && ! kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "(the test's Xvfb has ended: $(cat "$scratch/xvfb.log" 2>/dev/null))" >&2
  fi
  exit 1
}

# The show's sound goes to SDL's dummy device unless a test chooses another driver: no test depends on
# the machine's sound card (without one, the show would fall back to silence with a line on stderr).
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

scratch=$(mktemp -d)
# The user's own settings file (~/.config/tonvex/tonvex.conf) never reaches a test: each has none.
export XDG_CONFIG_HOME="$scratch/config"
xvfb_pid=
cleanup() {
  [[ -n "${show_pid:-}" ]] && kill -9 "$show_pid" 2>/dev/null || true
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# A script whose header has a line "# cases: NAME ..." is that many tests (tests/CMakeLists.txt reads the
# line): ctest names one in TONVEX_E2E_CASE, so that they run side by side; run by hand, a script runs all
# of them. `case_wanted NAME` says whether to run case NAME.
e2e_cases=$(sed -n 's/^# cases: *//p' "$0")
if [[ -n "${TONVEX_E2E_CASE:-}" ]]; then
  [[ " $e2e_cases " == *" $TONVEX_E2E_CASE "* ]] ||
    fail "$(basename "$0") has no case $TONVEX_E2E_CASE (its cases: ${e2e_cases:-none})"
fi
case_wanted() { [[ -z "${TONVEX_E2E_CASE:-}" || "$TONVEX_E2E_CASE" == "$1" ]]; }

# Starts Xvfb on a free display and exports DISPLAY; any arguments go to Xvfb.
start_xvfb() {
  exec 9>"$scratch/display"
  # -noreset: the server does not start over when its last client leaves (between two runs of a test),
  # when a client connecting at that moment would be refused.
  Xvfb -displayfd 9 -nolisten tcp -noreset -screen 0 1280x1024x24 "$@" >"$scratch/xvfb.log" 2>&1 &
  xvfb_pid=$!
  local n
  for _ in $(seq 1 200); do
    n=$(cat "$scratch/display" 2>/dev/null || true)
    [[ -n "$n" ]] && break
    kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$scratch/xvfb.log")"
    sleep 0.05
  done
  [[ -n "$n" ]] || fail "Xvfb gave no display number"
  export DISPLAY=":$n"
}

# Ends the server start_xvfb started.
stop_xvfb() {
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=
  rm -f "$scratch/display"
}

# Waits (up to 60 s) until a visible window titled Tonvex exists; prints its id. Searched afresh every 50 ms
# rather than with xdotool's --sync: this xdotool ends on the X error of a window that goes while it looks
# at it (any client's window, a window manager's frame), which would end the wait at once.
wait_for_window() {
  local deadline=$((SECONDS + 60)) found
  while ((SECONDS < deadline)); do
    found=$(xdotool search --onlyvisible --name '^Tonvex$' 2>/dev/null | head -n 1)
    [[ -n "$found" ]] && echo "$found" && return 0
    sleep 0.05
  done
  return 1
}

# Waits (up to 60 s) until no window titled Tonvex is left. The X server takes down a client's windows
# when it notices the client has gone, which under load can be well after its process has ended: a search
# for the next run's window would find the last one's. No server, no window.
wait_for_no_window() {
  [[ -n "${DISPLAY:-}" ]] || return 0
  local deadline=$((SECONDS + 60)) tree
  while ((SECONDS < deadline)); do
    if tree=$(xwininfo -root -tree 2>&1); then
      grep -q '"Tonvex"' <<<"$tree" || return 0
    elif grep -q 'unable to open display' <<<"$tree"; then
      return 0
    fi
    sleep 0.05
  done
  return 1
}

# Waits for the show's process and sets show_status.
wait_show() {
  set +e
  wait "$show_pid"
  show_status=$?
  set -e
  show_pid=
  wait_for_no_window || fail "the show's window outlived its process"
}

# The banner, byte for byte, to compare output files with.
printf "Zarvonic Production 1996\nDemo called 'Tonvex'\n\n" >"$scratch/banner"
is_banner() { cmp -s "$1" "$scratch/banner"; }

# Runs the recorder (its command line as arguments) up to its --until limit, which ends the run with
# status 3 when the show has not ended by itself; any other status fails the test.
record_to_limit() {
  local err
  err=$(mktemp -p "$scratch" capture-XXXXXX.err)
  set +e
  "$@" >/dev/null 2>"$err"
  local status=$?
  set -e
  [[ $status -eq 3 ]] || fail "$1: status $status: $(cat "$err")"
}
