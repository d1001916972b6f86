#!/usr/bin/env bash
# The window on Wayland, through SDL's wayland driver: under weston nested in the test's X server (a
# compositor with a seat, as every desktop's has), with no X display given to the show, it plays in full
# screen (where the compositor's picture of its output is the recorder's still, pixel for pixel but for
# weston's pointer), takes a screenshot, comes out at the size asked for, and ends on ESC with the
# banner, and so it does when the compositor asks its window to close, as a desktop's close button does
# (the test's weston module, weston_close.cpp, sends xdg_toplevel's close on F4). Under weston's headless
# backend, which offers no seat, SDL 2.26's wayland driver would crash in SDL_Init: the show says so and
# ends with status 1 instead, and plays on X where a display names X too.
# Arguments: the tonvex binary, the fixture-data tool (tonvex-capture is beside tonvex).
tonvex=$1 fixture_data=$2
capture=$(dirname "$tonvex")/tonvex-capture
source "$(dirname "$0")/lib.bash"
command -v weston >/dev/null || fail "weston is not installed (scripts/install-deps --test installs it)"
command -v import >/dev/null && command -v compare >/dev/null || fail "ImageMagick (import, compare) is not installed"
weston_close=${TONVEX_WESTON_CLOSE:-}
[[ -f "$weston_close" ]] ||
  fail "no weston module to close a window with: libweston's headers were missing when the tests were" \
    "built (scripts/install-deps --test installs libweston-10-dev)"

"$fixture_data" "$scratch/data"
cd "$scratch/data"
export XDG_RUNTIME_DIR=$scratch/runtime HOME=$scratch/home XDG_PICTURES_DIR=$scratch/pictures
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir -p "$HOME" "$XDG_PICTURES_DIR"

weston_pid=
stop_weston() {
  [[ -n "$weston_pid" ]] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null
  weston_pid=
  return 0
}
trap 'stop_weston; cleanup' EXIT

# Starts weston with the given backend arguments on socket $1, and waits for its socket.
start_weston() {
  local socket=$1
  shift
  weston --no-config --socket="$socket" --idle-time=0 "$@" >"$scratch/weston.$socket.log" 2>&1 &
  weston_pid=$!
  for _ in $(seq 1 400); do
    [[ -S "$XDG_RUNTIME_DIR/$socket" ]] && return 0
    kill -0 "$weston_pid" 2>/dev/null || fail "weston did not start: $(cat "$scratch/weston.$socket.log")"
    sleep 0.05
  done
  fail "weston made no socket: $(cat "$scratch/weston.$socket.log")"
}

# Headless: no seat. Never a crash: a clear reason, status 1.
start_weston headless --backend=headless-backend.so
set +e
WAYLAND_DISPLAY=headless env -u DISPLAY "$tonvex" >"$scratch/out" 2>"$scratch/err" </dev/null
status=$?
set -e
[[ $status -eq 1 ]] || fail "headless: status $status: $(cat "$scratch/err")"
grep -q "^tonvex: cannot open a window: the Wayland compositor has no seat" "$scratch/err" ||
  fail "headless: $(cat "$scratch/err")"
echo "ok: a compositor without a seat: $(head -n 1 "$scratch/err")"

# With an X display as well: the show plays on X.
start_xvfb
WAYLAND_DISPLAY=headless "$tonvex" >"$scratch/out" 2>"$scratch/err" </dev/null &
show_pid=$!
window=$(wait_for_window) || true
[[ -n "$window" ]] || fail "headless and X: the window did not appear on X: $(cat "$scratch/err")"
xdotool key --window "$window" Escape
wait_show
[[ $show_status -eq 0 ]] && is_banner "$scratch/out" || fail "headless and X: status $show_status: $(cat "$scratch/err")"
echo "ok: a compositor without a seat and an X display: the show plays on X"
stop_weston

# Weston in a window of the test's X server, 1024x768: a 4:3 output, so that full screen fills it.
start_weston nested --backend=x11-backend.so --use-pixman --width=1024 --height=768 --modules="$weston_close"
output=
for _ in $(seq 1 400); do
  output=$(xwininfo -root -tree | awk '/"Weston Compositor/ {print $1; exit}')
  [[ -n "$output" ]] && break
  sleep 0.05
done
[[ -n "$output" ]] || fail "weston's output window did not appear: $(cat "$scratch/weston.nested.log")"

# Scene 1's first still, which stands from about 0.9 s until its first mark, here only at 24 s (so that
# a loaded machine has all the time it needs), as the recorder has it at the output's size.
"$fixture_data" "$scratch/idle" --idle
cd "$scratch/idle"
record_to_limit "$capture" --until 2s --png "$scratch/ref" --frames 1.5s --scale 1024x768 --no-progress
refs=("$scratch"/ref/*.png)
[[ ${#refs[@]} -eq 1 ]] || fail "the recorder wrote ${#refs[@]} pictures"

# weston draws its pointer over the output (where, it decides): a match is the still pixel for pixel but
# for at most the pointer's 32x32 square.
pointer_pixels=$((32 * 32))

WAYLAND_DISPLAY=nested env -u DISPLAY "$tonvex" --window 640x480 --fullscreen >"$scratch/out" 2>"$scratch/err" </dev/null &
show_pid=$!
matched=
deadline=$((SECONDS + 60))
while (( SECONDS < deadline )); do
  kill -0 "$show_pid" 2>/dev/null || break
  import -silent -window "$output" "$scratch/shot.png" 2>/dev/null || continue
  for ref in "${refs[@]}"; do
    apart=$(compare -metric AE "$scratch/shot.png" "$ref" null: 2>&1 || true)
    [[ "$apart" =~ ^[0-9]+$ ]] && (( apart <= pointer_pixels )) && { matched=$ref; break 2; }
  done
done
if [[ -z "$matched" ]]; then
  cp "$scratch/shot.png" "${TMPDIR:-/tmp}/tonvex-wayland-last.png" 2>/dev/null || true
  fail "full screen on wayland: no picture of the output was the recorder's still (the last: ${TMPDIR:-/tmp}/tonvex-wayland-last.png): $(cat "$scratch/err")"
fi
echo "ok: wayland: full screen shows the recorder's ${matched##*/}, pixel for pixel but $apart under the pointer (1024x768)"

# The compositor sends keys to the window it has focused: the show's. F12 is sent until the show answers
# with its screenshot's line (one a press; the file names carry the picture's size).
shoot() {
  local before
  before=$(grep -c '^tonvex: screenshot: ' "$scratch/err" || true)
  local until=$((SECONDS + 60))
  while (( SECONDS < until )); do
    kill -0 "$show_pid" 2>/dev/null || fail "the show ended: $(cat "$scratch/err")"
    (( $(grep -c '^tonvex: screenshot: ' "$scratch/err" || true) > before )) && break
    xdotool key --window "$output" F12
    sleep 0.1
  done
  grep '^tonvex: screenshot: ' "$scratch/err" | tail -n 1
}
line=$(shoot)
[[ "$line" == *-1024x768.png ]] || fail "wayland: in full screen the screenshot was: $line"
file=${line##*, }
[[ "$(identify -format %wx%h "$file")" == 1024x768 ]] || fail "wayland: $file is not 1024x768"
echo "ok: wayland: F12 in full screen wrote ${file##*/}"

# Out of full screen: the window at the size asked for.
xdotool key --window "$output" F11
deadline=$((SECONDS + 60))
while (( SECONDS < deadline )); do
  line=$(shoot)
  [[ "$line" == *-640x480.png ]] && break
done
[[ "$line" == *-640x480.png ]] || fail "wayland: out of full screen the screenshot was: $line"
echo "ok: wayland: out of full screen at 640x480"

xdotool key --window "$output" Escape
wait_show
[[ $show_status -eq 0 ]] || fail "wayland: status $show_status: $(cat "$scratch/err")"
is_banner "$scratch/out" || fail "wayland: output was: $(cat "$scratch/out")"
echo "ok: wayland: ESC ends the show with the banner"

# The window's close from the compositor, on the show that takes ESC at once (the still's data waits 24 s
# without looking at it), once the show plays (it answers F12: its keyboard handler is in place, so the
# close is taken as ESC, not as the host's own way out). F4 is sent until the module has asked the window
# that has the keyboard to close; the show then ends as on ESC, well before it would end by itself (its
# data plays 55 s).
cd "$scratch/data"
WAYLAND_DISPLAY=nested env -u DISPLAY "$tonvex" --window 640x480 >"$scratch/out" 2>"$scratch/err" </dev/null &
show_pid=$!
shoot >/dev/null
asked() { grep -q '^weston-close: asked the focused window to close' "$scratch/weston.nested.log"; }
deadline=$((SECONDS + 60))
until asked; do
  ((SECONDS < deadline)) ||
    fail "wayland: the compositor never asked the show's window to close: $(cat "$scratch/weston.nested.log")"
  kill -0 "$show_pid" 2>/dev/null ||
    fail "wayland: the show ended before its window was asked to close: $(cat "$scratch/err")"
  xdotool key --window "$output" F4
  sleep 0.1
done
deadline=$((SECONDS + 30))
while kill -0 "$show_pid" 2>/dev/null && ((SECONDS < deadline)); do sleep 0.1; done
kill -0 "$show_pid" 2>/dev/null && fail "wayland: the show went on for 30 s after its window was asked to close"
wait_show
[[ $show_status -eq 0 ]] || fail "wayland close: status $show_status: $(cat "$scratch/err")"
is_banner "$scratch/out" || fail "wayland close: output was: $(cat "$scratch/out")"
echo "ok: wayland: the compositor's close ends the show with the banner"
