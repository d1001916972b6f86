#!/usr/bin/env bash
# The setup menu of the real program in a real terminal (tmux) with SDL's disk driver: the questions and
# the sound card list appear; Esc starts the show; Ctrl-C ends with status 130, the terminal as it was and
# nothing started; a chosen device that cannot be opened is the kit's error, status 255; with standard
# input not a terminal there is no menu.
source "$(dirname "$0")/sound_common.bash"

start_xvfb
make_data

# Runs tonvex in the pane, noting the terminal's settings before and after, its pid and its status.
run_in_pane() {
  local audio_file=$1 stdin=${2:-}
  rm -f "$work/status" "$work/pid"
  tmux_start "cd '$work/data' && stty -g >'$work/before' && \
    sh -c 'echo \$\$ >\"$work/pid\"; exec env DISPLAY=$DISPLAY SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=\"$audio_file\" \"$tonvex\" $stdin 2>\"$work/err\"'; \
    echo \$? >'$work/status.tmp'; stty -g >'$work/after'; mv '$work/status.tmp' '$work/status'"
}
finished() { [[ -s "$work/status" ]]; }
status_is() {
  eventually finished || fail "tonvex did not end (pane: $(pane))"
  [[ "$(cat "$work/status")" == "$1" ]] || fail "status $(cat "$work/status"), not $1 (stderr: $(cat "$work/err"))"
}
end_session() { tmux -L "$tmux_socket" kill-session -t show 2>/dev/null || true; }

# The menu as it comes up, then Esc: the show runs with the settings held.
run_in_pane "$work/a.raw"
for text in "MIDAS Sound System v0.50a configuration" "Use arrows to select, Enter to confirm or Esc to cancel" \
            "Select Sound Card" "System audio output device" "No Sound"; do
  eventually pane_shows "$text" || fail "the menu does not show \"$text\" (pane: $(pane))"
done
window_visible && fail "the show started before the menu was answered"
keys Escape
eventually window_visible || fail "no window after Esc (stderr: $(cat "$work/err"))"
eventually test -s "$work/a.raw" || fail "the default device was not opened"
kill -INT "$(cat "$work/pid")"
status_is 0
eventually pane_shows "Demo called 'Tonvex'" || fail "no banner (pane: $(pane))"
end_session

# Ctrl-C in the menu.
run_in_pane "$work/b.raw"
eventually pane_shows "Select Sound Card" || fail "no menu (pane: $(pane))"
keys C-c
status_is 130
cmp -s "$work/before" "$work/after" || fail "the terminal was not restored"
[[ -e "$work/b.raw" ]] && fail "the sound device was opened after Ctrl-C"
pane_shows "Demo called" && fail "the show ran after Ctrl-C"
end_session

# The device chosen in the menu cannot be opened (Esc at the rate keeps the choice).
run_in_pane "$work/missing/c.raw"
eventually pane_shows "Select Sound Card" || fail "no menu (pane: $(pane))"
keys Enter
eventually pane_shows "Mixing rate" || fail "no rate question (pane: $(pane))"
keys Escape
status_is 255
grep -qxF "MIDAS Error: Unable to open sound device: Couldn't open $work/missing/c.raw" "$work/err" ||
  fail "not the kit's error (stderr: $(cat "$work/err"))"
pane_shows "Demo called" && fail "the banner was printed after a kit error"
cmp -s "$work/before" "$work/after" || fail "the terminal was not restored"
end_session

# Standard input not a terminal: no menu, the show starts by itself.
run_in_pane "$work/d.raw" "</dev/null"
eventually window_visible || fail "the show did not start without a menu (pane: $(pane))"
pane_shows "Select Sound Card" && fail "a menu was shown with standard input not a terminal"
kill -INT "$(cat "$work/pid")"
status_is 0
end_session
echo "menu: ok"
