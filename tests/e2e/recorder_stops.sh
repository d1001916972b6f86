#!/usr/bin/env bash
# The recorder never writes over what it reads, and however a run ends early it ends in order:
# - an output that is one of the show's data files, or the same file as another output (through a link,
#   "..", a hard link), is one line naming both, status 2, before anything is written;
# - SIGINT, SIGTERM and SIGHUP stop it as --until does: every file whole (the WAV header gives its length,
#   the log ends on the exit event, the .y4m on a whole frame), a line saying where it stopped, and status
#   130, 143, 129;
# - a write that fails (a full disk, for every kind of output) ends it with one line naming the file and
#   why, status 1; so does an ffmpeg that stops taking data (after 10 s of nothing, sooner if it said an
#   error) or is killed.
# Waits are on the recorder's exit, bounded generously (60 s) as the failure; bench/recorder-failures
# measures how soon it ends.
# Arguments: the tonvex binary, the fixture-data tool (tonvex-capture is beside tonvex).
tonvex=$1 fixture_data=$2
capture=$(realpath "$(dirname "$tonvex")/tonvex-capture")
source "$(dirname "$0")/lib.bash"

"$fixture_data" "$scratch/data" --no-mark-1  # scene 1 waits for ever: a run ends only when it is stopped
cd "$scratch/data"
sums=$(sha256sum tonvex.*)

# Runs the recorder (its arguments), bounded, into out and err; sets status.
record() {
  set +e
  timeout 60 "$capture" --no-progress "$@" >"$scratch/out" 2>"$scratch/err" </dev/null
  status=$?
  set -e
  [[ $status -ne 124 ]] || fail "$*: did not end within 60 s"
}
one_line() { [[ $(wc -l <"$scratch/err") -eq 1 ]]; }

# Output is input: each row is the arguments, then what the one line says.
mkdir -p sub
ln -sf tonvex.001 link.wav
ln -f tonvex.005 hard.y4m
ln -sf later.log dangling.wav
while IFS='|' read -r args says; do
  # shellcheck disable=SC2086
  record $args --until 1s
  [[ $status -eq 2 ]] || fail "$args: status $status: $(cat "$scratch/err")"
  one_line && grep -qF -- "$says" "$scratch/err" || fail "$args: said: $(cat "$scratch/err")"
  [[ "$(sha256sum tonvex.*)" == "$sums" ]] || fail "$args: a data file changed"
  [[ ! -e o.wav && ! -e o.y4m && ! -e later.log && ! -s "$scratch/out" ]] || fail "$args: something was written"
  echo "ok: $args refused"
done <<'ROWS'
--log tonvex.xm|--log tonvex.xm is the show's data file ./tonvex.xm
--log ./sub/../tonvex.003|--log ./sub/../tonvex.003 is the show's data file ./tonvex.003
--audio link.wav|--audio link.wav is the show's data file ./tonvex.001
--video hard.y4m|--video hard.y4m is the show's data file ./tonvex.005
--audio sub/../o.wav --log o.wav|--audio sub/../o.wav and --log o.wav are the same file
--audio dangling.wav --log later.log|--audio dangling.wav and --log later.log are the same file
--video o.y4m --log ./o.y4m|--video o.y4m and --log ./o.y4m are the same file
ROWS
rm -f link.wav hard.y4m dangling.wav

# Stops by a signal, once the run is under way (its log has lines).
wav_whole() {  # the RIFF and data lengths in the header agree with the file's size
  local size riff data
  size=$(stat -c %s "$1")
  riff=$(od -An -tu4 -j4 -N4 "$1" | tr -d ' ')
  data=$(od -An -tu4 -j40 -N4 "$1" | tr -d ' ')
  [[ $riff -eq $((size - 8)) && $data -eq $((size - 44)) && $data -gt 0 ]]
}
y4m_whole() {  # the header line, then whole frames of "FRAME\n" and 320 x 200 x 3 bytes
  local size header
  size=$(stat -c %s "$1")
  header=$(head -n 1 "$1" | wc -c)
  (( size > header && (size - header) % (6 + 320 * 200 * 3) == 0 ))
}
# The video goes through a FIFO that this script reads: the recorder holds at most a few new frames
# unwritten, so the show cannot get far (nor end by itself) while the script holds it unread, and the
# signal comes while the show runs, however busy the machine is. The show here is one that ends by itself.
"$fixture_data" "$scratch/running"
cd "$scratch/running"
for sig in INT:130 TERM:143 HUP:129; do
  name=${sig%:*} expect=${sig#*:}
  out="$scratch/sig-$name"
  mkdir -p "$out"
  mkfifo "$out/v.y4m"
  "$capture" --no-progress --log "$out/l.log" --audio "$out/a.wav" --video "$out/v.y4m" \
    >"$scratch/out" 2>"$scratch/err" </dev/null &
  show_pid=$!
  exec 7<"$out/v.y4m"
  head -c 2000000 <&7 >"$out/video"  # under way: frames have been written
  kill -"$name" "$show_pid"
  timeout 60 cat <&7 >>"$out/video" || fail "SIG$name: the video did not end within 60 s"
  exec 7<&-
  wait_show
  [[ $show_status -eq $expect ]] || fail "SIG$name: status $show_status, not $expect: $(cat "$scratch/err")"
  one_line && grep -qE "^tonvex-capture: SIG$name: stopped at [0-9]+:[0-9]{2}\.[0-9] of the show \(frame [0-9]+\), every file closed whole$" \
    "$scratch/err" || fail "SIG$name: said: $(cat "$scratch/err")"
  is_banner "$scratch/out" || fail "SIG$name: output was: $(cat "$scratch/out")"
  [[ "$(tail -n 1 "$out/l.log")" == "{\"event\":\"exit\",\"status\":$expect,"* ]] ||
    fail "SIG$name: the log ends with: $(tail -c 200 "$out/l.log")"
  wav_whole "$out/a.wav" || fail "SIG$name: the WAV header does not give its length"
  y4m_whole "$out/video" || fail "SIG$name: the .y4m does not end on a whole frame"
  rm -rf "$out"
  echo "ok: SIG$name stops the recorder in order, every file whole, status $expect"
done

cd "$scratch/data"

# An ffmpeg that stops taking data, says an error first or nothing at all, or is killed: a fake one first on
# PATH. Each row: how it behaves, then what the recorder's one line says.
mkdir -p "$scratch/bin"
fake_ffmpeg() { printf '#!/bin/sh\n%s\n' "$1" >"$scratch/bin/ffmpeg"; chmod +x "$scratch/bin/ffmpeg"; }
while IFS='|' read -r behaves says; do
  fake_ffmpeg "$behaves"
  PATH="$scratch/bin:$PATH" record --until 10m --video "$scratch/v.mkv"
  [[ $status -eq 1 ]] || fail "ffmpeg that does '$behaves': status $status: $(cat "$scratch/err")"
  one_line && grep -qF -- "$says" "$scratch/err" || fail "ffmpeg that does '$behaves': said: $(cat "$scratch/err")"
  echo "ok: an ffmpeg that does '$behaves' is reported"
done <<ROWS
exec sleep 600|tonvex-capture: ffmpeg has done nothing for 10 s (it said nothing); $scratch/v.mkv is not whole
echo 'Error writing: No space left on device' >&2; exec sleep 600|tonvex-capture: ffmpeg could not write $scratch/v.mkv: Error writing: No space left on device
echo 'Invalid argument' >&2; exit 1|tonvex-capture: ffmpeg ended before the recording was done (exit status 1): Invalid argument; $scratch/v.mkv is not whole
ROWS
# Killed while it takes data: reported at once, not at the end of the show.
fake_ffmpeg 'cat <&3 >/dev/null & cat <&4 >/dev/null & wait'
PATH="$scratch/bin:$PATH" "$capture" --no-progress --until 10m --video "$scratch/v.mkv" >/dev/null 2>"$scratch/err" &
show_pid=$!
for _ in $(seq 1 600); do child=$(pgrep -P "$show_pid" -x ffmpeg || true); [[ -n "$child" ]] && break; sleep 0.05; done
[[ -n "$child" ]] || fail "the fake ffmpeg did not start"
kill -KILL "$child"
set +e; timeout 60 tail --pid="$show_pid" -f /dev/null; set -e
wait_show
[[ $show_status -eq 1 ]] || fail "killed ffmpeg: status $show_status: $(cat "$scratch/err")"
one_line && grep -qF "tonvex-capture: ffmpeg ended before the recording was done (killed by signal 9 (Killed)); $scratch/v.mkv is not whole" \
  "$scratch/err" || fail "killed ffmpeg: said: $(cat "$scratch/err")"
echo "ok: a killed ffmpeg is reported at once"

# A full disk: a small tmpfs (where this test may mount one) filled up, each kind of output in turn.
full="$scratch/full"
mkdir -p "$full"
if ! mount -t tmpfs -o size=256k tmpfs "$full" 2>/dev/null; then
  echo "skip: a full disk (no tmpfs can be mounted here: not root)"
  exit 0
fi
trap 'umount "$full" 2>/dev/null; cleanup' EXIT
rows=("--video $full/v.y4m|$full/v.y4m: No space left on device"
      "--audio $full/a.wav|$full/a.wav: No space left on device"
      "--log $full/l.log|$full/l.log: No space left on device"
      "--png $full/p --frames 0-99999|$full/p/frame-"
      "--dump $full/d --frames 0-99999|$full/d/frame-")
command -v ffmpeg >/dev/null && rows+=("--video $full/v.mkv|ffmpeg could not write $full/v.mkv: "
                                       "--video $full/v.mp4|ffmpeg could not write $full/v.mp4: ")
for row in "${rows[@]}"; do
  args=${row%%|*} says=${row#*|}
  rm -rf "${full:?}"/*
  dd if=/dev/zero of="$full/filler" bs=64k 2>/dev/null || true  # the disk full from the first write on
  # shellcheck disable=SC2086
  record --until 10m $args
  [[ $status -eq 1 ]] || fail "full disk, $args: status $status: $(cat "$scratch/err")"
  one_line && grep -qF -- "$says" "$scratch/err" && grep -qF "No space left on device" "$scratch/err" ||
    fail "full disk, $args: said: $(cat "$scratch/err")"
  echo "ok: a full disk under $args ends the run with one line"
done
