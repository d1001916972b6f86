#!/usr/bin/env bash
# The window's own keys and options under Xvfb: F12 and Print write the frame on screen as the recorder's
# own PNG pictures of that frame (at 320x200 and at the window's size), in $XDG_PICTURES_DIR/Tonvex, and
# say where; Alt+Enter covers the display and F11 gives the window back, without a window manager and
# with one (jwm); --window and --fullscreen start it so.
# Arguments: the tonvex binary, the fixture-data tool (tonvex-capture is beside tonvex).
tonvex=$1 fixture_data=$2
capture=$(dirname "$tonvex")/tonvex-capture
source "$(dirname "$0")/lib.bash"

"$fixture_data" "$scratch/data"
cd "$scratch/data"
start_xvfb
export XDG_PICTURES_DIR="$scratch/pictures"
shots="$XDG_PICTURES_DIR/Tonvex"

# Every frame of the fixture show's first seconds, as the recorder pictures them.
record_to_limit "$capture" --until 5s --png "$scratch/ref" --frames 0-350 --no-progress
(cd "$scratch/ref" && sha256sum ./*.png) >"$scratch/ref.sums"

geometry() { xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p'; }
has_geometry() { [[ "$(geometry)" == "$1" ]]; }
shots_said() { (( $(grep -c '^tonvex: screenshot: ' "$scratch/err") >= $1 )); }
poll() { for _ in $(seq 1 1200); do "$@" && return 0; sleep 0.05; done; return 1; }
# A key to the show's window, as a keyboard gives it (XTEST, to the window with the focus). An event sent
# to the window itself is not a keyboard's: once the window has the focus (as a window that covers the
# pointer gets it), its input method may take such an event and never give it back. Esc can end the show
# and close its window before its release: that is the key having done its work, not a fault.
press() {
  timeout 60 xdotool windowfocus --sync "$window" 2>"$scratch/xdotool.err" || [[ "$1" == Escape ]] ||
    fail "xdotool could not give the window the focus for $1: $(cat "$scratch/xdotool.err")"
  xdotool key "$1" 2>"$scratch/xdotool.err" || [[ "$1" == Escape ]] ||
    fail "xdotool could not send $1: $(cat "$scratch/xdotool.err")"
}

"$tonvex" --sound none >"$scratch/out" 2>"$scratch/err" </dev/null &
show_pid=$!
window=$(wait_for_window) || true
[[ -n "$window" ]] || fail "the window did not appear: $(cat "$scratch/err")"
has_geometry 960x720 || fail "the window starts at $(geometry)"

# F12: a 320x200 picture identical to one of the recorder's frames, and the same frame as shown.
press F12
poll shots_said 1 || fail "F12 said nothing: $(cat "$scratch/err")"
small=$(ls "$shots"/tonvex-*-320x200.png | head -n 1)
large=$(ls "$shots"/tonvex-*-960x720.png | head -n 1)
[[ -f "$small" && -f "$large" ]] || fail "F12 wrote: $(ls "$shots")"
grep -qF "tonvex: screenshot: $small, $large" "$scratch/err" || fail "F12 did not name its files: $(cat "$scratch/err")"
frame=$(grep -F "$(sha256sum "$small" | cut -d' ' -f1)" "$scratch/ref.sums" | head -n 1 | sed 's|.*frame-0*\([0-9][0-9]*\)\.png|\1|')
[[ -n "$frame" ]] || fail "the 320x200 screenshot is none of the recorder's frames"
record_to_limit "$capture" --until 5s --png "$scratch/ref960" --frames "$frame" --scale 960x720 --no-progress
cmp -s "$large" "$scratch"/ref960/*.png || fail "the 960x720 screenshot is not the recorder's frame $frame at 960x720"
echo "ok: F12 wrote the recorder's frame $frame at 320x200 and 960x720"

# Alt+Enter without a window manager: the window covers the display, and the picture is drawn for it.
press alt+Return
poll has_geometry 1280x1024 || fail "Alt+Enter left the window at $(geometry)"
press Print
poll shots_said 2 || fail "Print said nothing"
ls "$shots"/tonvex-*-1280x960.png >/dev/null 2>&1 || fail "Print in full screen wrote: $(ls "$shots")"
import -silent -window root "$scratch/root.png"
# The letterbox: black bars of 32 rows above and below a picture that is not black.
bar=$(convert "$scratch/root.png" -crop 1280x32+0+0 -format '%[fx:maxima]' info:)
picture=$(convert "$scratch/root.png" -crop 1280x960+0+32 -format '%[fx:maxima]' info:)
[[ "$bar" == 0 ]] || fail "full screen: the top bar is not black ($bar)"
[[ "$picture" != 0 ]] || fail "full screen: no picture in the letterbox"
press F11
poll has_geometry 960x720 || fail "F11 did not give the window back: $(geometry)"
echo "ok: Alt+Enter covers the display without a window manager, F11 gives the window back"

press Escape
wait_show
[[ $show_status -eq 0 ]] || fail "status $show_status: $(cat "$scratch/err")"
is_banner "$scratch/out" || fail "output was: $(cat "$scratch/out")"

for start in "--window 640x480:640x480" "--fullscreen:1280x1024"; do
  "$tonvex" --sound none ${start%%:*} >"$scratch/out" 2>"$scratch/err" </dev/null &
  show_pid=$!
  window=$(wait_for_window) || true
  [[ -n "$window" ]] || fail "${start%%:*}: the window did not appear: $(cat "$scratch/err")"
  poll has_geometry "${start##*:}" || fail "${start%%:*}: the window is $(geometry)"
  press Escape
  wait_show
  [[ $show_status -eq 0 ]] || fail "${start%%:*}: status $show_status"
  echo "ok: ${start%%:*} starts the window at ${start##*:}"
done

# With a window manager the full screen is the window manager's.
jwm >"$scratch/jwm.log" 2>&1 &
jwm_pid=$!
wm_announced() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
poll wm_announced || fail "jwm did not start: $(cat "$scratch/jwm.log")"
"$tonvex" --sound none >"$scratch/out" 2>"$scratch/err" </dev/null &
show_pid=$!
window=$(wait_for_window) || true
[[ -n "$window" ]] || fail "under jwm: the window did not appear: $(cat "$scratch/err")"
press alt+Return
poll has_geometry 1280x1024 || fail "Alt+Enter under jwm left the window at $(geometry)"
xprop -id "$window" _NET_WM_STATE | grep -q _NET_WM_STATE_FULLSCREEN ||
  fail "under jwm the full screen is not the window manager's: $(xprop -id "$window" _NET_WM_STATE)"
press F11
poll has_geometry 960x720 || fail "F11 under jwm did not give the window back: $(geometry)"
press Escape
wait_show
[[ $show_status -eq 0 ]] || fail "under jwm: status $show_status: $(cat "$scratch/err")"
kill "$jwm_pid"
echo "ok: under a window manager Alt+Enter asks it for full screen, F11 gives the window back"
