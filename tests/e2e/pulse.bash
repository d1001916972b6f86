# Shared by tests/e2e/sound_server.sh and bench/av-sync (after lib.bash): a PulseAudio of the caller's
# own with a null sink, and a run of the show on it, measured (tests/e2e/av_sync.py).
# Needs: here (this folder), tonvex, scratch, seconds (how much of the show to play), ref.wav in scratch
# (the recorder's sound of it), and the show's data as the current folder.

# Starts PulseAudio in scratch (its own runtime folder and home: no system daemon, no user's settings).
start_pulse() {
  export XDG_RUNTIME_DIR=$scratch/runtime HOME=$scratch/home
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  mkdir -p "$HOME"
  export PULSE_RUNTIME_PATH=$XDG_RUNTIME_DIR/pulse PULSE_SERVER=unix:$XDG_RUNTIME_DIR/pulse/native
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-target=stderr \
    -L module-native-protocol-unix -L "module-null-sink sink_name=tonvex_test" >"$scratch/pulse.log" 2>&1 &
  pulse_pid=$!
  trap 'kill "$pulse_pid" 2>/dev/null; cleanup' EXIT
  for _ in $(seq 1 200); do
    pactl info >/dev/null 2>&1 && break
    kill -0 "$pulse_pid" 2>/dev/null || fail "PulseAudio did not start: $(cat "$scratch/pulse.log")"
    sleep 0.05
  done
  pactl info >/dev/null 2>&1 || fail "PulseAudio did not answer: $(cat "$scratch/pulse.log")"
}

# what, then environment settings for the show (SDL_AUDIODRIVER=alsa: through ALSA's default, which is
# PulseAudio's plugin while a server runs), --, then av_sync's measure options; sets measured to av_sync's
# line.
play_and_measure() {
  local what=$1
  shift
  local settings=()
  while [[ $# -gt 0 && "$1" != -- ]]; do settings+=("$1"); shift; done
  shift
  local measure=("$@")
  rm -f "$scratch/rec.raw" "$scratch/stamps" "$scratch/timing"
  rm -f "$scratch/tap"
  mkfifo "$scratch/tap"
  /usr/bin/python3 "$here/av_sync.py" tap "$scratch/rec.raw" "$scratch/stamps" <"$scratch/tap" &
  local tap_pid=$!
  parec -d tonvex_test.monitor --raw --format=s16le --rate=44100 --channels=2 --latency-msec=5 >"$scratch/tap" &
  local parec_pid=$!
  env SDL_AUDIODRIVER=pulseaudio "${settings[@]}" TONVEX_TIMING_LOG="$scratch/timing" \
    "$tonvex" --sound default --rate 44100 --bits 16 --channels 2 >"$scratch/out" 2>"$scratch/err" </dev/null &
  show_pid=$!
  local window
  window=$(wait_for_window) || true
  [[ -n "$window" ]] || fail "$what: the window did not appear: $(cat "$scratch/err")"
  # Until the sink has played that many seconds of sound (bounded: four times as long).
  local want=$((seconds * 44100 * 4)) deadline=$((SECONDS + 4 * seconds))
  # The latency PulseAudio set the sink to for its streams (the show's asks for its whole buffer in all,
  # which the server splits between the stream's queue and the sink): the monitor has the sound that much
  # before it comes out. Read while the show plays.
  local sink_latency=
  read_sink_latency() {
    sink_latency=$(pactl list sinks | awk '/^\tName: / {ours = ($2 == "tonvex_test")}
      ours && /^\tLatency: .* configured [0-9]+ usec/ {print $(NF - 1) / 1000; exit}')
  }
  # A show that reaches its banner first (the recording lost sound on a busy machine, or the run asks for
  # nearly the whole show) is measured on what was recorded; one that ends otherwise fails below.
  local ended_early= recorded
  while :; do
    recorded=$(stat -c %s "$scratch/rec.raw" 2>/dev/null || echo 0)
    (( recorded < want && SECONDS < deadline )) || break
    if ! kill -0 "$show_pid" 2>/dev/null; then
      ended_early=$((recorded / (44100 * 4)))
      break
    fi
    [[ -n "$sink_latency" ]] || (( recorded < 44100 * 4 )) || read_sink_latency
    sleep 0.2
  done
  [[ -n "$sink_latency" || -n "$ended_early" ]] || read_sink_latency
  [[ -n "$sink_latency" ]] || fail "$what: PulseAudio gave no latency for the sink: $(pactl list sinks)"
  # (A show that has just ended has no window to take the key.)
  [[ -n "$ended_early" ]] || xdotool key --window "$window" Escape 2>/dev/null || true
  wait_show
  kill "$parec_pid" 2>/dev/null || true
  wait "$tap_pid" 2>/dev/null || true
  [[ $show_status -eq 0 ]] ||
    fail "$what: status $show_status: $(cat "$scratch/err") (PulseAudio's last words: $(tail -n 5 "$scratch/pulse.log"))"
  [[ -z "$ended_early" ]] || is_banner "$scratch/out" ||
    fail "$what: the show ended with status 0 but without its banner: $(cat "$scratch/out")"
  grep -q 'tonvex: ' "$scratch/err" && fail "$what: the show said: $(cat "$scratch/err")"
  measured=$(/usr/bin/python3 "$here/av_sync.py" measure "$scratch/ref.wav" "$scratch/rec.raw" "$scratch/stamps" \
    "$scratch/timing" --sink-latency "$sink_latency" "${measure[@]}") || fail "$what: $measured"
  measured="$measured  (sink latency $sink_latency ms)"
  [[ -z "$ended_early" ]] || measured="$measured  (the show reached its banner with $ended_early s of sound recorded)"
}

