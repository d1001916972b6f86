#!/usr/bin/env bash
# The show with a sound device, the setup menu skipped (standard input is not a terminal): on SDL's disk
# driver the music is written to a file, and it is sound, not silence; a default device that cannot be
# opened (asked for with --sound default or not, listed or not) falls back to silence with one line on
# standard error, and the show still ends with the banner; a device named that cannot open is the kit's
# error.
# Arguments: the tonvex binary, the fixture-data tool.
tonvex=$1 fixture_data=$2
source "$(dirname "$0")/lib.bash"

"$fixture_data" "$scratch/data"
start_xvfb
cd "$scratch/data"

# Runs the show until its window is up and the given test holds, then ends it with SIGINT (ESC).
run_show() {
  local audio_file=$1 until=$2 driver=${3:-disk}
  shift $(($# < 3 ? $# : 3))
  SDL_AUDIODRIVER=$driver SDL_DISKAUDIOFILE="$audio_file" "$tonvex" "$@" </dev/null >"$scratch/out" 2>"$scratch/err" &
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

# One rule for the default device, asked for or not: silence and one line when it cannot open, also where
# no device is listed at all (a driver SDL lacks; ALSA without a sound card, as on a build machine, whose
# library's own lines stay off the terminal). A device named that cannot open stays the kit's error.
silent_with_one_line() {
  [[ $(wc -l <"$scratch/err") -eq 1 && "$(cat "$scratch/err")" == "tonvex: no sound device ("*"), playing silently" ]] ||
    fail "$1: the error stream was: $(cat "$scratch/err")"
  echo "ok: $1: silence, with one line saying so"
}
run_show "$scratch/missing/sound.raw" always disk --sound default
silent_with_one_line "--sound default that cannot open"
run_show "" always no-such-driver
silent_with_one_line "no sound device, no options"
run_show "" always no-such-driver --sound default
silent_with_one_line "no sound device, --sound default"
if ! compgen -G "/dev/snd/pcmC*p" >/dev/null; then
  run_show "" always alsa --sound default
  silent_with_one_line "ALSA without a sound card, --sound default"
fi
set +e
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$scratch/missing/sound.raw" "$tonvex" --sound "System audio output device" \
  </dev/null >"$scratch/out" 2>"$scratch/err"
status=$?
set -e
[[ $status -eq 255 && "$(cat "$scratch/err")" == "MIDAS Error: Unable to open sound device: Couldn't open $scratch/missing/sound.raw" ]] ||
  fail "a named device that cannot open: status $status: $(cat "$scratch/err")"
echo "ok: a named device that cannot open is the kit's error"
