#!/usr/bin/env bash
# The viewer's keys in the window under Xvfb: --scene starts the show at a scene's start, Space pauses it
# (the window stands still, with its Paused mark, while a screenshot is the show's own frame, one of the
# recorder's at or after that scene's start), an arrow jumps on 10 s and goes on, - and M set the sound,
# and Esc still ends the show with its banner.
# Arguments: the tonvex binary, the fixture-data tool (tonvex-capture is beside tonvex).
tonvex=$1 fixture_data=$2
capture=$(dirname "$tonvex")/tonvex-capture
source "$(dirname "$0")/lib.bash"

"$fixture_data" "$scratch/data"
cd "$scratch/data"
start_xvfb
export XDG_PICTURES_DIR="$scratch/pictures"

# Where scene 5 opens in the recorder's run, and every frame from then on as the recorder pictures it.
"$capture" --log "$scratch/ref.log" --no-progress >/dev/null 2>&1 || fail "the recorder did not run"
scene5=$(grep -F '"file":"tonvex.005"' "$scratch/ref.log" | sed 's/.*"t":\([0-9]*\).*/\1/')
# The first frame latched after it (the frame on screen when it opened) and the last of the show.
frames=$(sed -n 's/^{"frame":\([0-9]*\),"t":\([0-9]*\),.*/\1 \2/p' "$scratch/ref.log")
first=$(awk -v t="$scene5" '$2 > t { print $1; exit }' <<<"$frames")
last=$(tail -n 1 <<<"$frames" | cut -d' ' -f1)
[[ -n "$scene5" && -n "$first" ]] || fail "no scene 5 in the recorder's log"
# (Made while the window is tested, and looked up once the show is over: under a sanitizer they take
# seconds.)
"$capture" --png "$scratch/ref" --frames "$first-$last" --no-progress >/dev/null 2>&1 &
ref_pid=$!

poll() { for _ in $(seq 1 200); do "$@" && return 0; sleep 0.05; done; return 1; }
# The same for a wait on the show's own work (a jump runs the show afresh up to its moment, which takes
# seconds under a sanitizer on a busy machine): bounded only so that a hung show fails in the end.
poll_long() { for _ in $(seq 1 2400); do "$@" && return 0; sleep 0.05; done; return 1; }
# A key as a keyboard's, to the window with the focus (a key sent to a window could be lost in its input
# method). Esc can end the show and take its window before the key is released: that is not a fault.
press() {
  timeout 60 xdotool windowfocus --sync "$window" 2>"$scratch/xdotool.err" || [[ "$1" == Escape ]] ||
    fail "xdotool could not give the window the focus for $1: $(cat "$scratch/xdotool.err")"
  xdotool key "$1" 2>"$scratch/xdotool.err" || [[ "$1" == Escape ]] ||
    fail "xdotool could not send $1: $(cat "$scratch/xdotool.err")"
}
# The window as it is on the screen now.
grab() { import -silent -window "$window" "$scratch/$1.png"; }
# Two grabs in a row the same: the picture stands still.
still() { grab a && grab b && cmp -s "$scratch/a.png" "$scratch/b.png"; }
shots_said() { (( $(grep -c '^tonvex: screenshot: ' "$scratch/err") >= $1 )); }
said() { grep -qxF "$1" "$scratch/err"; }
# The latest screenshot at the show's own size, kept for later.
latest_shot() {
  local small
  small=$(sed -n 's/^tonvex: screenshot: \([^,]*\), .*/\1/p' "$scratch/err" | tail -n 1)
  cp "$small" "$scratch/$1.png"
}
# The frame number of a kept screenshot among the recorder's pictures, or nothing.
shot_frame() {
  grep -m 1 -F "$(sha256sum "$scratch/$1.png" | cut -d" " -f1)" "$scratch/ref.sums" | sed 's|.*frame-0*\([0-9][0-9]*\)\.png|\1|'
}

"$tonvex" --sound none --scene 5 >"$scratch/out" 2>"$scratch/err" </dev/null &
show_pid=$!
window=$(wait_for_window) || true
[[ -n "$window" ]] || fail "the window did not appear: $(cat "$scratch/err")"

press space
poll still || fail "Space did not pause the show: the window kept changing"
# The mark is on the screen: pure white and pure black in its box at the window's top right (3x scale).
mark=$(convert "$scratch/a.png" -crop 120x45+825+10 -format '%[fx:minima] %[fx:maxima]' info:)
[[ "$mark" == "0 1" ]] || fail "no Paused mark on the screen (the box's range is $mark)"
press F12
poll shots_said 1 || fail "F12 said nothing: $(cat "$scratch/err")"
latest_shot paused
echo "ok: Space paused the show, with the mark on screen"

# An arrow while paused: 10 s on, and the show goes on from there.
press Right
# Gone on means frames coming again: the Paused mark going away is not enough, since the old picture
# stands without it until the new run has reached its moment.
# (A pair whose first grab still has the mark is not taken either: the mark may go between the two.)
moving() {
  grab c && grab d && ! cmp -s "$scratch/c.png" "$scratch/d.png" && ! cmp -s "$scratch/a.png" "$scratch/c.png"
}
poll_long moving || fail "Right did not go on"
press space
poll still || fail "Space did not pause the show again"
press F12
poll shots_said 2 || fail "the second F12 said nothing"
latest_shot jumped

press minus
poll said "tonvex: volume 71%" || fail "- said: $(cat "$scratch/err")"
press m
poll said "tonvex: sound off" || fail "M said: $(cat "$scratch/err")"
echo "ok: - and M set the sound"

# Esc, paused or not, ends the show as before.
press Escape
wait_show
[[ $show_status -eq 0 ]] || fail "status $show_status: $(cat "$scratch/err")"
is_banner "$scratch/out" || fail "output was: $(cat "$scratch/out")"
echo "ok: Esc while paused ends the show with its banner"

# Where the two screenshots were, among the recorder's pictures.
wait "$ref_pid" || fail "the recorder's pictures"
(cd "$scratch/ref" && sha256sum ./*.png) >"$scratch/ref.sums"
paused_at=$(shot_frame paused)
[[ -n "$paused_at" ]] || fail "the paused screenshot is none of the recorder's frames from scene 5's start (frame $first) on"
echo "ok: --scene 5 started at scene 5; paused on the recorder's frame $paused_at, with the mark on screen only"
jumped_to=$(shot_frame jumped)
[[ -n "$jumped_to" ]] || fail "after the jump the screenshot is none of the recorder's frames"
(( jumped_to >= paused_at + 700 )) || fail "Right jumped from frame $paused_at to $jumped_to, less than 10 s"
echo "ok: Right jumped 10 s on, from frame $paused_at to the recorder's frame $jumped_to"
