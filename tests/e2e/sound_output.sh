#!/usr/bin/env bash
# The show with a sound device, the setup menu skipped (standard input is not a terminal): on SDL's disk
# driver the music is written to a file, and it is sound, not silence; a default device that cannot be
# opened falls back to silence with one line on standard error, and the show still ends with the banner.
# Arguments: the tonvex binary, the fixture-data tool.
tonvex=$1 fixture_data=$2
source "$(dirname "$0")/lib.bash"

"$fixture_data" "$scratch/data"
start_xvfb
cd "$scratch/data"

# Runs the show until its window is up and the given test holds, then ends it with SIGINT (ESC).
run_show() {
  local audio_file=$1 until=$2
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$audio_file" "$tonvex" </dev/null >"$scratch/out" 2>"$scratch/err" &
  show_pid=$!
  [[ -n "$(wait_for_window)" ]] || fail "no window: $(cat "$scratch/err")"
  local tries=400
  until "$until"; do
    ((tries-- > 0)) || fail "$until never held: $(cat "$scratch/err")"
    sleep 0.05
  done
  kill -INT "$show_pid"
  wait_show
  [[ $show_status -eq 0 ]] || fail "status $show_status: $(cat "$scratch/err")"
  is_banner "$scratch/out" || fail "output was: $(cat "$scratch/out")"
}

# Sound in the file: some byte that is not 16-bit silence.
sounding() { [[ -s "$scratch/sound.raw" ]] && (($(tr -d '\000' <"$scratch/sound.raw" | head -c 64 | wc -c) > 0)); }
run_show "$scratch/sound.raw" sounding
! grep -q -e "MIDAS Error" -e "playing silently" "$scratch/err" || fail "no sound: $(cat "$scratch/err")"
echo "ok: the music reaches the device"

# An unwritable disk file: the default device cannot be opened.
always() { true; }
run_show "$scratch/missing/sound.raw" always
[[ $(grep -c '^tonvex:' "$scratch/err") -eq 1 ]] || fail "not one line of ours: $(cat "$scratch/err")"
grep -qxF "tonvex: no sound device (Couldn't open $scratch/missing/sound.raw), playing silently" "$scratch/err" ||
  fail "no fallback line: $(cat "$scratch/err")"
echo "ok: an unopenable default device falls back to silence"
