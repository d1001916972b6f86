# Helpers for end-to-end scripts that drive the program in a terminal: a private tmux server (gone with the
# script), an 80 x 25 pane that stays after its command ends, and bounded polling for an event.

tmux_socket="tonvex-e2e-$$"
trap 'tmux -L "$tmux_socket" kill-server 2>/dev/null || true; cleanup' EXIT

# Polls a command until it succeeds: every 50 ms, about 20 s at most.
eventually() {
  local tries=400
  while ((tries-- > 0)); do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}

tmux_start() {
  tmux -L "$tmux_socket" -f /dev/null new-session -d -s show -x 80 -y 25 "$1" \; set-option -t show remain-on-exit on
}
tmux_end() {
  tmux -L "$tmux_socket" kill-session -t show 2>/dev/null || true
  wait_for_no_window || fail "the show's window outlived its session"
}
pane() { tmux -L "$tmux_socket" capture-pane -p -t show; }
pane_shows() { pane | grep -qF -- "$1"; }
keys() { tmux -L "$tmux_socket" send-keys -t show "$@"; }

window_visible() { xdotool search --onlyvisible --name '^Tonvex$' >/dev/null 2>&1; }
