# Shared by the sound end-to-end tests: a private X server, a private tmux server, bounded waits on events
# (each looks every 50 ms, at most about 20 s), and clean-up of everything they started.
set -euo pipefail

tonvex=$(realpath "$1")
fixture_data=$(realpath "$2")
work=$(mktemp -d /tmp/tonvex-e2e-XXXXXX)
tmux_socket="tonvex-e2e-$$"
xvfb_pid=
tonvex_pid=

cleanup() {
  [[ -n "$tonvex_pid" ]] && kill "$tonvex_pid" 2>/dev/null || true
  tmux -L "$tmux_socket" kill-server 2>/dev/null || true
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Polls a command until it succeeds.
eventually() {
  local tries=400
  while ((tries-- > 0)); do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}

# An X server of our own on a free display; waits until it takes connections.
start_xvfb() {
  Xvfb -displayfd 9 -nolisten tcp -screen 0 1024x768x24 9>"$work/display" 2>/dev/null &
  xvfb_pid=$!
  eventually test -s "$work/display" || fail "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$work/display")"
  eventually xdpyinfo_ok || fail "Xvfb does not take connections"
}
xdpyinfo_ok() { xdotool getdisplaygeometry >/dev/null 2>&1; }

window_visible() { xdotool search --onlyvisible --name '^Tonvex$' >/dev/null 2>&1; }

# The show's data in a folder of its own.
make_data() {
  "$fixture_data" "$work/data" >/dev/null || fail "cannot write the fixture data"
}

# ---- tmux ----
# Starts a command in an 80 x 25 pane that stays after the command ends.
tmux_start() {
  tmux -L "$tmux_socket" -f /dev/null new-session -d -s show -x 80 -y 25 "$1" \; set-option -t show remain-on-exit on
}
pane() { tmux -L "$tmux_socket" capture-pane -p -t show; }
pane_shows() { pane | grep -qF -- "$1"; }
keys() { tmux -L "$tmux_socket" send-keys -t show "$@"; }
