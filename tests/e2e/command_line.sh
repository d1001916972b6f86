#!/usr/bin/env bash
# Both programs' command lines as a user meets them: --help and --version answer on standard output with
# status 0 (1 with a line when it cannot be written); a mistake is one line naming it, with "try --help", status 2; the data is found in --data DIR,
# the current folder or the installed folder, and a missing data file names the folder and where the data
# comes from; --list-sound lists what --sound takes.
# Arguments: the tonvex binary, the fixture-data tool (tonvex-capture is beside tonvex).
tonvex=$1 fixture_data=$2
capture=$(dirname "$tonvex")/tonvex-capture
source "$(dirname "$0")/lib.bash"

"$fixture_data" "$scratch/data"
mkdir "$scratch/empty"

# Runs a program in a folder and checks its status, its standard output's first line and its standard
# error (exactly, or empty); each row of the tables below is one run.
check() {
  local folder=$1 status=$2 out=$3 err=$4; shift 4
  set +e
  (cd "$folder" && "$@") >"$scratch/out" 2>"$scratch/err" </dev/null
  local got=$?
  set -e
  local what="$(basename "$1") ${*:2}"
  [[ $got -eq $status ]] || fail "$what: status $got, not $status: $(cat "$scratch/err")"
  [[ "$(head -n 1 "$scratch/out")" == "$out" ]] || fail "$what: standard output began: $(head -n 1 "$scratch/out")"
  [[ "$(cat "$scratch/err")" == "$err" ]] || fail "$what: standard error was: $(cat "$scratch/err")"
  echo "ok: $what"
}

version=$("$tonvex" --version)
[[ "$version" =~ ^tonvex\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "tonvex --version said: $version"

for program in "$tonvex" "$capture"; do
  name=$(basename "$program")
  output=()  # what the recorder is to write, so that it goes on to look for the data
  [[ $name == tonvex-capture ]] && output=(--log "$scratch/x.log")
  check "$scratch/data" 0 "usage: $name [options]" "" "$program" --help
  check "$scratch/data" 0 "usage: $name [options]" "" "$program" -h
  check "$scratch/data" 0 "$name ${version#tonvex }" "" "$program" --version
  check "$scratch/data" 0 "$name ${version#tonvex }" "" "$program" -v
  check "$scratch/data" 2 "" "$name: unexpected argument \"extra\" (try $name --help)" "$program" --help extra
  check "$scratch/data" 2 "" "$name: unknown option --bogus (try $name --help)" "$program" --bogus
  check "$scratch/data" 2 "" "$name: --data needs a value (try $name --help)" "$program" --data
  check "$scratch/data" 2 "" "$name: --rate: the rate must be 8000 to 48000: \"5\" (try $name --help)" \
    "$program" --rate 5
  check "$scratch/data" 2 "" "$name: unexpected argument \"extra\" (try $name --help)" "$program" extra
  # An empty folder name would silently mean another folder.
  check "$scratch/data" 2 "" "$name: --data: an empty name: \"\" (try $name --help)" "$program" --data "" "${output[@]}"
  # An answer that cannot be written is a failure, not status 0.
  for ask in --help --version; do
    set +e; "$program" $ask >/dev/full 2>"$scratch/err"; got=$?; set -e
    [[ $got -eq 1 && "$(cat "$scratch/err")" == "$name: cannot write to standard output: No space left on device" ]] ||
      fail "$name $ask to a full standard output: status $got: $(cat "$scratch/err")"
    echo "ok: $name $ask to a full standard output fails"
  done
  check "$scratch/empty" 1 "" "$name: /nonexistent/tonvex.001: No such file or directory
$name: \`make\` makes the show's data in build/data of the source tree; an install keeps it in $(
    "$program" --help | sed -n '/installed data folder:/{n;s/^ *//;p}'); --data DIR names another folder" \
    "$program" --data /nonexistent "${output[@]}"
done

# The installed folder, as the help names it: when it holds no data, a folder without any is named too.
installed=$("$capture" --help | sed -n '/installed data folder:/{n;s/^ *//;p}')
[[ "$installed" == /* ]] || fail "the help does not name the installed data folder: $installed"
if [[ ! -e "$installed/tonvex.001" ]]; then
  check "$scratch/empty" 1 "" "tonvex-capture: $installed/tonvex.001: No such file or directory
tonvex-capture: the current folder ($scratch/empty) holds no show data either
tonvex-capture: \`make\` makes the show's data in build/data of the source tree; an install keeps it in $installed; --data DIR names another folder" \
    "$capture" --no-progress --log "$scratch/x.log"
fi

# The data in the current folder, and named from elsewhere.
check "$scratch/data" 0 "Zarvonic Production 1996" "" "$capture" --esc-at 1s --no-progress --log "$scratch/x.log"
check "$scratch/empty" 0 "Zarvonic Production 1996" "" "$capture" --data "$scratch/data" --esc-at 1s --no-progress \
  --audio "$scratch/x.wav"

# The settings file: a mistake in it is one line naming the file, the line and the key, before anything
# starts; --config names another file, which must be there.
mkdir -p "$XDG_CONFIG_HOME/tonvex"
printf 'sound = none\nwindow = big\n' >"$XDG_CONFIG_HOME/tonvex/tonvex.conf"
check "$scratch/data" 2 "" "tonvex: $XDG_CONFIG_HOME/tonvex/tonvex.conf:2: window: not a size WxH: \"big\" (try tonvex --help)" "$tonvex"
check "$scratch/data" 2 "" "tonvex: $scratch/none.conf: No such file or directory (try tonvex --help)" \
  "$tonvex" --config "$scratch/none.conf"
printf 'list-sound\n' >"$scratch/list.conf"
SDL_AUDIODRIVER=dummy check "$scratch/data" 0 "default" "" "$tonvex" --config "$scratch/list.conf"
rm "$XDG_CONFIG_HOME/tonvex/tonvex.conf"

# The recorder's files: "-" is not standard output (that is the show's), and an empty name is no file.
check "$scratch/data" 2 "" "tonvex-capture: --log: standard output is the show's: name a file: \"-\" (try tonvex-capture --help)" \
  "$capture" --log -
check "$scratch/data" 2 "" "tonvex-capture: --log: an empty name: \"\" (try tonvex-capture --help)" "$capture" --log ""
check "$scratch/data" 2 "" "tonvex-capture: --png: an empty name: \"\" (try tonvex-capture --help)" "$capture" --png ""
[[ ! -e "$scratch/data/-" ]] || fail "--log - wrote a file named -"

# A recording of nothing is refused before the show runs.
check "$scratch/data" 2 "" "tonvex-capture: nothing to write: name --video FILE, --audio FILE.wav, --log FILE or --png DIR (try tonvex-capture --help)" \
  "$capture" --esc-at 1s

# The sound devices: SDL's dummy driver has its default; a driver SDL lacks has none, and "none" is left.
SDL_AUDIODRIVER=dummy check "$scratch/empty" 0 "default" "" "$tonvex" --list-sound
[[ "$(cat "$scratch/out")" == $'default\nnone' ]] || fail "--list-sound on the dummy driver: $(cat "$scratch/out")"
SDL_AUDIODRIVER=no-such-driver check "$scratch/empty" 0 "none" "" "$tonvex" --list-sound
SDL_AUDIODRIVER=dummy check "$scratch/data" 2 "" \
  "tonvex: --sound: no sound device \"Speakers\" (tonvex --list-sound lists them)" "$tonvex" --sound Speakers
