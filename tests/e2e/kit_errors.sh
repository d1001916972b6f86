#!/usr/bin/env bash
# Sound kit failures at start-up, run as the real program: the kit's message on standard error (for the
# module's faults, then the module's file with its folder), status 255, nothing on standard output.
# Arguments: the tonvex binary, the fixture-data tool.
tonvex=$1 fixture_data=$2
source "$(dirname "$0")/lib.bash"

"$fixture_data" "$scratch/data"
cp "$scratch/data/tonvex.xm" "$scratch/good.xm"
start_xvfb
cd "$scratch/data"

expect_kit_error() {
  local what=$1 message=$2
  set +e
  "$tonvex" >"$scratch/out" 2>"$scratch/err" </dev/null
  local status=$?
  set -e
  [[ $status -eq 255 ]] || fail "$what: status $status"
  [[ ! -s "$scratch/out" ]] || fail "$what: printed $(cat "$scratch/out")"
  if [[ -n "$message" ]]; then
    [[ "$(cat "$scratch/err")" == "$message" ]] || fail "$what: error stream was: $(cat "$scratch/err")"
    [[ $(wc -l <"$scratch/err") -eq $(wc -l <<<"$message") ]] || fail "$what: more lines than the message's"
  else
    grep -q '^MIDAS Error: ' "$scratch/err" || fail "$what: error stream was: $(cat "$scratch/err")"
  fi
  echo "ok: $what"
}

rm tonvex.xm
expect_kit_error "missing module" "MIDAS Error: File does not exist
tonvex: the module: $scratch/data/tonvex.xm"

{ printf 'Extended module: '; tail -c +18 "$scratch/good.xm"; } >tonvex.xm
expect_kit_error "no XM id" "MIDAS Error: Invalid module file
tonvex: the module: $scratch/data/tonvex.xm"

cp "$scratch/good.xm" tonvex.xm
printf '\x03\x01' | dd of=tonvex.xm bs=1 seek=58 conv=notrunc status=none
expect_kit_error "version 0x0103" "MIDAS Error: Invalid module file
tonvex: the module: $scratch/data/tonvex.xm"

head -c 400 "$scratch/good.xm" >tonvex.xm
expect_kit_error "truncated module" ""

