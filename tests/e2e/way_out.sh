#!/usr/bin/env bash
# The window program's own ways out, where ESC cannot end the show: a SIGTERM at 0.05 s after the start
# (before the window, before the show's keyboard handler), and a SIGTERM, a SIGINT or the close button
# during scene 1's first wait on a module without mark 1 (that wait tests no ESC, so the ESC press they
# make is never taken). Each ends the program in order: the banner exactly, nothing on the error stream,
# status 3. Every wait is on an event (a window, an exit).
# Arguments: the tonvex binary, the fixture-data tool, the xclose helper.
tonvex=$1 fixture_data=$2 xclose=$3
source "$(dirname "$0")/lib.bash"

"$fixture_data" "$scratch/data" --no-mark-1
cd "$scratch/data"
start_xvfb

expect_ended_in_order() {
  local how=$1
  wait_show
  [[ $show_status -eq 3 ]] || fail "$how: status $show_status, not 3: $(cat "$scratch/err.$how")"
  is_banner "$scratch/out.$how" || fail "$how: output was: $(cat "$scratch/out.$how")"
  [[ ! -s "$scratch/err.$how" ]] || fail "$how: error stream: $(cat "$scratch/err.$how")"
  echo "ok: $how ends the program in order with the banner, status 3"
}

# Whether the process has its handler for signal n in place (SigCgt in /proc).
catches() { (( (16#$(awk '/^SigCgt:/ {print $2}' "/proc/$show_pid/status") >> ($2 - 1)) & 1 )); }

# 0.05 s after the start. The handlers are the program's first step, but a loaded machine may take
# longer than that to reach it: the signal is sent once they are in place (bounded at 10 s).
"$tonvex" >"$scratch/out.early" 2>"$scratch/err.early" </dev/null &
show_pid=$!
sleep 0.05
for _ in $(seq 1 1000); do catches "$show_pid" 15 && break; sleep 0.01; done
catches "$show_pid" 15 || fail "early: no SIGTERM handler after 10 s"
kill -TERM "$show_pid"
expect_ended_in_order early

for how in sigterm sigint close; do
  "$tonvex" >"$scratch/out.$how" 2>"$scratch/err.$how" </dev/null &
  show_pid=$!
  window=$(wait_for_window) || true
  [[ -n "$window" ]] || fail "$how: the window did not appear: $(cat "$scratch/err.$how")"
  case $how in
    sigterm) kill -TERM "$show_pid" ;;
    sigint) kill -INT "$show_pid" ;;
    close) "$xclose" "$window" ;;
  esac
  expect_ended_in_order "$how"
done
