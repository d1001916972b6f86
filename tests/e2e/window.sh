#!/usr/bin/env bash
# The real program in a real window: ESC, the close button and SIGINT each end the show its orderly way,
# with exactly the banner on standard output and status 0. Also: no display, and a stray argument.
# Arguments: the tonvex binary, the fixture-data tool, the xclose helper.
tonvex=$1 fixture_data=$2 xclose=$3
source "$(dirname "$0")/lib.bash"

"$fixture_data" "$scratch/data"
cd "$scratch/data"

# No display: a clear message and status 1, before anything else.
set +e
out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$tonvex" 2>"$scratch/err"); status=$?
set -e
[[ $status -eq 1 ]] || fail "no display: status $status"
[[ -z "$out" ]] || fail "no display: printed $out"
grep -q '^tonvex: cannot open a window: ' "$scratch/err" || fail "no display: $(cat "$scratch/err")"

# An argument: one line naming it, status 2 (the command line's other mistakes: command_line.sh).
set +e
"$tonvex" extra >/dev/null 2>"$scratch/err"; status=$?
set -e
[[ $status -eq 2 && "$(cat "$scratch/err")" == 'tonvex: unexpected argument "extra" (try tonvex --help)' ]] ||
  fail "argument: status $status: $(cat "$scratch/err")"

start_xvfb

for how in esc close sigint sigterm sighup; do
  "$tonvex" >"$scratch/out.$how" 2>"$scratch/err.$how" </dev/null &
  show_pid=$!
  window=$(wait_for_window) || true
  [[ -n "$window" ]] || fail "$how: the window did not appear"
  case $how in
    esc) xdotool key --window "$window" Escape ;;
    close) "$xclose" "$window" ;;
    sigint) kill -INT "$show_pid" ;;
    sigterm) kill -TERM "$show_pid" ;;
    sighup) kill -HUP "$show_pid" ;;
  esac
  wait_show
  [[ $show_status -eq 0 ]] || fail "$how: status $show_status: $(cat "$scratch/err.$how")"
  is_banner "$scratch/out.$how" || fail "$how: output was: $(cat "$scratch/out.$how")"
  echo "ok: $how ends the show with the banner"
done

# A second Ctrl-C leaves at once with status 130, even where the show is not looking at ESC: scene 1's
# wait for its first mark, which here comes only after 24 s.
"$fixture_data" "$scratch/idle" --idle
cd "$scratch/idle"
"$tonvex" >"$scratch/out.twice" 2>"$scratch/err.twice" </dev/null &
show_pid=$!
[[ -n "$(wait_for_window)" ]] || fail "twice: the window did not appear"
kill -INT "$show_pid"
# Two signals sent before the first is taken would merge into one: wait until it is no longer pending.
for _ in $(seq 1 200); do
  pending=$(awk '/^ShdPnd:/ {print $2}' "/proc/$show_pid/status")
  (( (16#$pending & 2) == 0 )) && break
  sleep 0.01
done
kill -INT "$show_pid"
wait_show
[[ $show_status -eq 130 ]] || fail "twice: status $show_status"
[[ ! -s "$scratch/out.twice" ]] || fail "twice: printed $(cat "$scratch/out.twice")"
echo "ok: a second Ctrl-C leaves at once"

# The display going away under the show, the window's client killed (as xkill does) or the X server
# ended: the program ends in order (the sound stopped, the show's thread joined, the kit closed, the
# banner) with status 4 and one line saying why, never a crash nor Xlib's exit from under the show's and
# the sound's threads. That race was lost in a few runs of a hundred, so each way is repeated.
lost_display_runs=${TONVEX_LOST_DISPLAY_RUNS:-12}
for how in windowkill server; do
  for run in $(seq 1 "$lost_display_runs"); do
    [[ -n "$xvfb_pid" ]] || start_xvfb
    "$tonvex" >"$scratch/out.lost" 2>"$scratch/err.lost" </dev/null &
    show_pid=$!
    window=$(wait_for_window) || true
    [[ -n "$window" ]] || fail "$how $run: the window did not appear"
    case $how in
      windowkill) xdotool windowkill "$window" ;;
      server) stop_xvfb ;;
    esac
    wait_show
    [[ $show_status -eq 4 ]] || fail "$how $run: status $show_status: $(cat "$scratch/err.lost")"
    is_banner "$scratch/out.lost" || fail "$how $run: output was: $(cat "$scratch/out.lost")"
    [[ "$(cat "$scratch/err.lost")" == \
       "tonvex: the display has gone (the connection to the X server was lost): ending the show" ]] ||
      fail "$how $run: error stream: $(cat "$scratch/err.lost")"
  done
  echo "ok: the display lost ($how) ends the show in order, $lost_display_runs times"
done
