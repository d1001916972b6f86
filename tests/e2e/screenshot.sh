#!/usr/bin/env bash
# The window and the recorder show the same picture: a screenshot of tonvex's window during one of scene
# 1's still pictures matches the recorder's frame of that picture, scaled to the window's size. Where the
# window draws on the CPU (no graphics device here) the two are the same scale, and the match is exact;
# through a graphics card's renderer the two smooth scalers round differently, within a small tolerance.
# On a server that shares memory with the program (the picture's distinct rows sent once, at a size with
# blended rows and columns), on one that does not (SDL's window surface, the start size), and through the
# GPU renderer, forced onto the GL there is.
# cases: shared_memory no_shared_memory gpu_renderer gpu_renderer_start_size gpu_renderer_full_screen full_screen
# Arguments: the tonvex binary, the fixture-data tool (tonvex-capture is beside tonvex).
tonvex=$1 fixture_data=$2
capture=$(dirname "$tonvex")/tonvex-capture
source "$(dirname "$0")/lib.bash"
command -v import >/dev/null && command -v compare >/dev/null || fail "ImageMagick (import, compare) is not installed"

"$fixture_data" "$scratch/data"
cd "$scratch/data"

# The program's own rule: a renderer only where the kernel knows a graphics device.
exact=1
compgen -G "/dev/dri/card*" >/dev/null || compgen -G "/dev/dri/renderD*" >/dev/null || [[ -e /dev/nvidiactl ]] &&
  exact=

# Root-mean-square difference of two pictures, 0 (equal) to 1; and how many pixels differ at all.
# (compare's status says only whether they differ at all.)
rmse() { { compare -metric RMSE "$1" "$2" null: 2>&1 || true; } | sed -E 's/.*\((.*)\).*/\1/'; }
pixels_apart() { { compare -metric AE "$1" "$2" null: 2>&1 || true; } | sed -E 's/^([0-9.e+]+).*/\1/'; }
below() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }
tolerance=0.03

# what, then tonvex's arguments, on the display started last.
window_matches_recorder() {
  local what=$1
  shift
  rm -rf "$scratch/ref" "$scratch/shots"
  mkdir -p "$scratch/shots"
  # A first run for the window's size, which the recorder's pictures are scaled to: they are made before
  # the run that is photographed, so that how long the recorder takes (a busy machine) cannot use up the
  # stills it is meant to catch.
  "$tonvex" "$@" >"$scratch/out" 2>"$scratch/err" </dev/null &
  show_pid=$!
  local window
  window=$(wait_for_window) || true
  [[ -n "$window" ]] || fail "$what: the window did not appear: $(cat "$scratch/err")"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  (( WIDTH * 3 == HEIGHT * 4 )) || fail "$what: the window is ${WIDTH}x${HEIGHT}, not 4:3"
  xdotool key --window "$window" Escape
  wait_show

  # The same show in the recorder: scene 1's two stills (the fixture's marks are 1.92 s apart, so picture 1
  # stands from about 0.9 s to 1.92 s, picture 2 from about 2.2 s to 3.84 s).
  record_to_limit "$capture" --until 5s --png "$scratch/ref" --frames 1.5s,3.5s --scale "${WIDTH}x${HEIGHT}" \
    --no-progress
  local refs=("$scratch"/ref/*.png)
  [[ ${#refs[@]} -eq 2 ]] || fail "$what: the recorder wrote ${#refs[@]} pictures"

  # The tolerance tells the two pictures apart, so a match means the right picture.
  local apart
  apart=$(rmse "${refs[0]}" "${refs[1]}")
  below "$apart" "$tolerance" && fail "$what: the two stills differ by only $apart"

  # Screenshots as fast as they come while the show plays (the window shows each still for a second or
  # more), compared once it is over, so that the comparisons' own time leaves no gap between them. Bounded
  # by the show itself (it ends after its last mark) and by a count. (A still fades in: close is not yet
  # equal.)
  "$tonvex" "$@" >"$scratch/out" 2>"$scratch/err" </dev/null &
  show_pid=$!
  window=$(wait_for_window) || true
  [[ -n "$window" ]] || fail "$what: the window did not appear a second time: $(cat "$scratch/err")"
  # Until well past the second still (it ends about 3.8 s into the show; the show's clock starts as its
  # window comes up, and a show that falls behind catches up).
  local k until=$((SECONDS + 6))
  for k in $(seq -w 1 300); do
    kill -0 "$show_pid" 2>/dev/null && (( SECONDS < until )) || break
    # (zlib's fastest level, no filter: a third of the time a shot takes at the default, so that more
    # of them fall in the stills on a busy machine; still lossless.)
    import -silent -window "$window" -quality 10 "$scratch/shots/$k.png" 2>/dev/null || true
  done
  xdotool key --window "$window" Escape 2>/dev/null || true
  wait_show
  [[ $show_status -eq 0 ]] || fail "$what: status $show_status: $(cat "$scratch/err")"
  is_banner "$scratch/out" || fail "$what: output was: $(cat "$scratch/out")"

  local matched= d= n= ref shot
  for shot in "$scratch"/shots/*.png; do
    [[ -s "$shot" ]] || continue
    for ref in "${refs[@]}"; do
      d=$(rmse "$shot" "$ref")
      below "$d" "$tolerance" || continue
      if [[ -z "$exact" ]]; then matched=$ref; break 2; fi
      n=$(pixels_apart "$shot" "$ref")
      if [[ "$n" == 0 ]]; then matched=$ref; break 2; fi
    done
  done
  if [[ -n "$exact" ]]; then
    [[ -n "$matched" ]] || fail "$what: no screenshot was the recorder's still pixel for pixel (last: $n pixels apart, difference $d)"
    echo "ok: $what: the window shows the recorder's $matched, pixel for pixel (${WIDTH}x${HEIGHT})"
  else
    [[ -n "$matched" ]] || fail "$what: no screenshot matched the recorder's stills (last difference $d)"
    echo "ok: $what: the window matches the recorder's $matched ($d)"
  fi
}

if case_wanted shared_memory; then
  start_xvfb
  window_matches_recorder "shared memory" --window 1000x750
  stop_xvfb
fi
if case_wanted no_shared_memory; then
  start_xvfb -extension MIT-SHM
  window_matches_recorder "no shared memory"
  stop_xvfb
fi

# The GPU renderer, forced (a switch for the tests) onto the GL this machine has, Mesa's llvmpipe where
# there is no card: its smooth scaling rounds unlike the CPU scaler, so the match is within the
# tolerance; at a size with blended rows and columns, at the start size and in full screen (and the CPU
# scaler's rows in full screen beside it). The switch leaves the program no other way to draw, so a match
# is the renderer's.
gpu_renderer() {
  TONVEX_TEST_GPU_RENDERER=1 exact= window_matches_recorder "$@"
}
if case_wanted gpu_renderer; then
  start_xvfb
  gpu_renderer "the GPU renderer" --window 1000x750
  stop_xvfb
fi
if case_wanted gpu_renderer_start_size; then
  start_xvfb
  gpu_renderer "the GPU renderer at the start size"
  stop_xvfb
fi
# Full screen on a 4:3 display: the window covers it, and the picture fills it.
if case_wanted gpu_renderer_full_screen; then
  start_xvfb -screen 0 1280x960x24
  gpu_renderer "the GPU renderer in full screen" --fullscreen
  stop_xvfb
fi
if case_wanted full_screen; then
  start_xvfb -screen 0 1280x960x24
  window_matches_recorder "full screen" --fullscreen
  stop_xvfb
fi
