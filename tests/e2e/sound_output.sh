#!/usr/bin/env bash
# The show with a sound device, the setup menu skipped (standard input is not a terminal): on SDL's disk
# driver the music is written to a file, and it is sound, not silence; a default device that cannot be
# opened falls back to silence with one line on standard error, and the show still ends with the banner.
source "$(dirname "$0")/sound_common.bash"
banner=$'Zarvonic Production 1996\nDemo called \'Tonvex\''

start_xvfb
make_data

# Runs the show until its window is up and the given test holds, then presses ESC (first SIGINT).
run_show() {
  local audio_file=$1 until=$2
  (cd "$work/data" && exec env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$audio_file" "$tonvex" \
      </dev/null >"$work/out" 2>"$work/err") &
  tonvex_pid=$!
  eventually window_visible || fail "no window (stderr: $(cat "$work/err"))"
  eventually "$until" || fail "the condition $until never held (stderr: $(cat "$work/err"); $(ls -l "$work"))"
  kill -INT "$tonvex_pid"
  local status=0
  wait "$tonvex_pid" || status=$?
  tonvex_pid=
  [[ $status -eq 0 ]] || fail "status $status (stderr: $(cat "$work/err"))"
  [[ "$(cat "$work/out")" == "$banner" ]] || fail "standard output is not the banner alone: $(cat "$work/out")"
}

# Sound in the file: some byte other than 16-bit silence.
sounding() { [[ -s "$work/sound.raw" ]] && (($(tr -d '\000' <"$work/sound.raw" | head -c 64 | wc -c) > 0)); }
run_show "$work/sound.raw" sounding
grep -q "MIDAS Error" "$work/err" && fail "kit error: $(cat "$work/err")"
grep -q "playing silently" "$work/err" && fail "fell back to silence: $(cat "$work/err")"

# An unwritable disk file: the default device cannot be opened.
always() { true; }
run_show "$work/missing/sound.raw" always
expected="tonvex: no sound device (Couldn't open $work/missing/sound.raw), playing silently"
[[ "$(grep -c '^tonvex:' "$work/err")" -eq 1 ]] || fail "not one line of ours on standard error: $(cat "$work/err")"
grep -qxF -- "$expected" "$work/err" || fail "no fallback line (stderr: $(cat "$work/err"))"
echo "sound output: ok"
