#!/usr/bin/env bash
# The recorder's --until ends the run at its limit whatever the show does: on a module without mark 1,
# scene 1 waits for ever (its first wait tests no ESC), and a 5 s limit still ends the run in order: the
# banner, status 3, the log ending with the limit, the stop, text mode, the banner and the exit. The wait
# for the exit is bounded generously (60 s) as the failure; the wall time it took is printed.
# Arguments: the tonvex binary, the fixture-data tool (tonvex-capture is beside tonvex).
tonvex=$1 fixture_data=$2
capture=$(dirname "$tonvex")/tonvex-capture
source "$(dirname "$0")/lib.bash"

"$fixture_data" "$scratch/data" --no-mark-1
cd "$scratch/data"

started=$(date +%s.%N)
set +e
timeout 60 "$capture" --until 5s --log "$scratch/log.jsonl" --no-progress >"$scratch/out" 2>"$scratch/err"
status=$?
set -e
ended=$(date +%s.%N)
[[ $status -ne 124 ]] || fail "the run did not end within 60 s of its 5 s limit"
[[ $status -eq 3 ]] || fail "status $status, not 3: $(cat "$scratch/err")"
is_banner "$scratch/out" || fail "output was: $(cat "$scratch/out")"
[[ ! -s "$scratch/err" ]] || fail "error stream: $(cat "$scratch/err")"
events=$(grep -o '"event":"[a-z]*"' "$scratch/log.jsonl" | tail -n 5 | cut -d'"' -f4 | tr '\n' ' ')
[[ "$events" == "limit stopped mode banner exit " ]] || fail "the log ends with: $events"
last_time=$(grep '"event":"limit"' "$scratch/log.jsonl" | sed -E 's/.*"t":([0-9]+).*/\1/')
(( last_time >= 5000000000 && last_time < 5010000000 )) || fail "the limit came at $last_time ns"
echo "ok: a 5 s limit ends a show waiting for ever, in order, status 3 ($(awk -v a="$started" -v b="$ended" 'BEGIN { printf "%.2f", b - a }') s of wall time)"
