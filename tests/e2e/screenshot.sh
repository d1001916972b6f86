#!/usr/bin/env bash
# The window and the recorder show the same picture: a screenshot of tonvex's window during one of scene
# 1's still pictures matches the recorder's frame of that picture, scaled to the window's size, within a
# small colour tolerance (the two smooth scalers round differently).
# Arguments: the tonvex binary, the fixture-data tool (tonvex-capture is beside tonvex).
tonvex=$1 fixture_data=$2
capture=$(dirname "$tonvex")/tonvex-capture
source "$(dirname "$0")/lib.bash"
command -v import >/dev/null && command -v compare >/dev/null || fail "ImageMagick (import, compare) is not installed"

"$fixture_data" "$scratch/data"
cd "$scratch/data"

# The same show in the recorder first: scene 1's two stills (the fixture's marks are 1.92 s apart, so
# picture 1 stands from about 0.9 s to 1.92 s, picture 2 from about 2.2 s to 3.84 s).
start_xvfb
"$tonvex" >"$scratch/out" 2>"$scratch/err" </dev/null &
show_pid=$!
window=$(wait_for_window) || true
[[ -n "$window" ]] || fail "the window did not appear: $(cat "$scratch/err")"
eval "$(xdotool getwindowgeometry --shell "$window")"
(( WIDTH * 3 == HEIGHT * 4 )) || fail "the window is ${WIDTH}x${HEIGHT}, not 4:3"

record_to_limit "$capture" --until 5s --png "$scratch/ref" --frames 1.5s,3.5s --scale "${WIDTH}x${HEIGHT}" --no-progress
refs=("$scratch"/ref/*.png)
[[ ${#refs[@]} -eq 2 ]] || fail "the recorder wrote ${#refs[@]} pictures"

# Root-mean-square difference of two pictures, 0 (equal) to 1.
# (compare's status says only whether they differ at all.)
rmse() { { compare -metric RMSE "$1" "$2" null: 2>&1 || true; } | sed -E 's/.*\((.*)\).*/\1/'; }
below() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }
tolerance=0.03

# The tolerance tells the two pictures apart, so a match means the right picture.
apart=$(rmse "${refs[0]}" "${refs[1]}")
below "$apart" "$tolerance" && fail "the two stills differ by only $apart"

# Screenshots until one matches a still: the window shows each for a second or more. Bounded by the
# show itself (it ends after its last mark) and by a count.
matched=
for _ in $(seq 1 600); do
  kill -0 "$show_pid" 2>/dev/null || break
  import -silent -window "$window" "$scratch/shot.png" 2>/dev/null || continue
  for ref in "${refs[@]}"; do
    d=$(rmse "$scratch/shot.png" "$ref")
    if below "$d" "$tolerance"; then matched="$ref ($d)"; break 2; fi
  done
done
[[ -n "$matched" ]] || fail "no screenshot matched the recorder's stills (last difference $d)"
echo "ok: the window matches the recorder's $matched"

xdotool key --window "$window" Escape
wait_show
[[ $show_status -eq 0 ]] || fail "status $show_status: $(cat "$scratch/err")"
is_banner "$scratch/out" || fail "output was: $(cat "$scratch/out")"
