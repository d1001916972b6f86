#!/usr/bin/env bash
# The setup menu of the real program in a real terminal (tmux), on SDL's disk driver: the questions and the
# sound card list appear ("No Sound" alone where there is no device, and Enter plays); Esc starts the show;
# Ctrl-C, SIGTERM, SIGINT and SIGHUP end it in order with the terminal as it was and the banner, status 3;
# a chosen or named device that cannot be opened is the kit's error, status 255, while --sound default
# that cannot be opened plays silently with a line saying so; with standard input not a terminal, or the
# menu's answers on the command line, there is no menu.
# Arguments: the tonvex binary, the fixture-data tool.
tonvex=$1 fixture_data=$2
source "$(dirname "$0")/lib.bash"
source "$(dirname "$0")/tmux.bash"

"$fixture_data" "$scratch/data"
start_xvfb

# Runs tonvex in the pane, noting the terminal's settings before and after, its pid and its status.
run_in_pane() {
  local audio_file=$1 stdin=${2:-} driver=${3:-disk}
  rm -f "$scratch/status" "$scratch/pid"
  tmux_start "cd '$scratch/data' && stty -g >'$scratch/before' && \
    sh -c 'echo \$\$ >\"$scratch/pid\"; exec env DISPLAY=$DISPLAY SDL_AUDIODRIVER=$driver \
      SDL_DISKAUDIOFILE=\"$audio_file\" \"$tonvex\" $stdin 2>\"$scratch/err\"'; \
    echo \$? >'$scratch/status.tmp'; stty -g >'$scratch/after'; mv '$scratch/status.tmp' '$scratch/status'"
}
ended() { [[ -s "$scratch/status" ]]; }
expect_status() {
  eventually ended || fail "tonvex did not end: $(pane)"
  [[ "$(cat "$scratch/status")" == "$1" ]] || fail "status $(cat "$scratch/status"), not $1: $(cat "$scratch/err")"
}
expect_menu() { eventually pane_shows "Select Sound Card" || fail "no menu: $(pane)"; }

# The menu as it comes up, then Esc: the show runs with the settings held (the default device).
run_in_pane "$scratch/a.raw"
for text in "MIDAS Sound System v0.50a configuration" "Use arrows to select, Enter to confirm or Esc to cancel" \
            "Select Sound Card" "System audio output device" "No Sound"; do
  eventually pane_shows "$text" || fail "the menu does not show \"$text\": $(pane)"
done
! window_visible || fail "the show started before the menu was answered"
keys Escape
[[ -n "$(wait_for_window)" ]] || fail "no window after Esc: $(cat "$scratch/err")"
eventually test -s "$scratch/a.raw" || fail "the default device was not opened"
# Keys typed during the show are the show's: the terminal does not echo them, and echoes again after.
stty -F "$(tmux -L "$tmux_socket" display -p -t show '#{pane_tty}')" | grep -q -- '-echo\b' ||
  fail "the terminal echoes keys during the show"
kill -INT "$(cat "$scratch/pid")"
expect_status 0
eventually pane_shows "Demo called 'Tonvex'" || fail "no banner: $(pane)"
cmp -s "$scratch/before" "$scratch/after" || fail "the terminal's settings were not restored after the show"
tmux_end
echo "ok: the menu, then Esc, then the show"

# Ctrl-C typed in the menu, or a SIGTERM, SIGINT or SIGHUP while it is up. The show cannot take an ESC
# before the menu is answered, so the program ends in order at once: the terminal as it was (its settings,
# the main screen, the cursor keys' normal mode), the banner, status 3, and the sound device never opened.
pane_flags() { tmux -L "$tmux_socket" display -p -t show '#{alternate_on} #{keypad_cursor_flag} #{keypad_flag}'; }
for how in C-c TERM INT HUP; do
  rm -f "$scratch/b.raw"
  run_in_pane "$scratch/b.raw"
  expect_menu
  [[ "$(pane_flags)" == "1 1 1" ]] || fail "the menu's screen is not what this test expects: $(pane_flags)"
  if [[ $how == C-c ]]; then keys C-c; else kill -"$how" "$(cat "$scratch/pid")"; fi
  expect_status 3
  cmp -s "$scratch/before" "$scratch/after" || fail "$how: the terminal settings were not restored"
  [[ "$(pane_flags)" == "0 0 0" ]] || fail "$how: the terminal was left in the menu's modes: $(pane_flags)"
  eventually pane_shows "Demo called 'Tonvex'" || fail "$how: no banner: $(pane)"
  [[ ! -s "$scratch/err" ]] || fail "$how: error stream: $(cat "$scratch/err")"
  [[ ! -e "$scratch/b.raw" ]] || fail "$how: the sound device was opened"
  tmux_end
  echo "ok: $how in the menu ends the program in order"
done

# The device chosen in the menu cannot be opened (Esc at the rate keeps the choice).
run_in_pane "$scratch/missing/c.raw"
expect_menu
keys Enter
eventually pane_shows "Mixing rate" || fail "no rate question: $(pane)"
keys Escape
expect_status 255
[[ "$(cat "$scratch/err")" == *"MIDAS Error: Unable to open sound device: Couldn't open $scratch/missing/c.raw" ]] ||
  fail "not the kit's error: $(cat "$scratch/err")"
! pane_shows "Demo called" || fail "the banner was printed after a kit error"
cmp -s "$scratch/before" "$scratch/after" || fail "kit error: the terminal was not restored"
tmux_end
echo "ok: a chosen device that cannot be opened"

# Standard input not a terminal: no menu, the show starts by itself.
run_in_pane "$scratch/d.raw" "</dev/null"
[[ -n "$(wait_for_window)" ]] || fail "the show did not start without a menu: $(pane)"
! pane_shows "Select Sound Card" || fail "a menu was shown with standard input not a terminal"
kill -INT "$(cat "$scratch/pid")"
expect_status 0
tmux_end
echo "ok: no menu without a terminal on standard input"

# No sound device (a driver SDL does not have): "No Sound" alone, already chosen; Enter plays silently.
run_in_pane "$scratch/e.raw" "" no-such-driver
expect_menu
eventually pane_shows "No Sound" || fail "no \"No Sound\" entry: $(pane)"
! pane_shows "System audio output device" || fail "a device that is not there is offered: $(pane)"
keys Enter
[[ -n "$(wait_for_window)" ]] || fail "Enter on \"No Sound\" did not start the show: $(cat "$scratch/err")"
kill -INT "$(cat "$scratch/pid")"
expect_status 0
[[ ! -s "$scratch/err" ]] || fail "without a device: $(cat "$scratch/err")"
tmux_end
echo "ok: without a sound device the menu offers No Sound, and Enter plays"

# The menu's answers on the command line: no menu; the chosen device opens at the chosen settings, or is
# the kit's error when it cannot be opened.
run_in_pane "$scratch/f.raw" "--sound default --rate 22050 --bits 8 --channels 1"
[[ -n "$(wait_for_window)" ]] || fail "--sound default: no window: $(cat "$scratch/err")"
! pane_shows "Select Sound Card" || fail "--sound default: the menu was shown"
eventually test -s "$scratch/f.raw" || fail "--sound default: the device was not opened"
kill -INT "$(cat "$scratch/pid")"
expect_status 0
tmux_end
run_in_pane "$scratch/missing/g.raw" "--sound default"
[[ -n "$(wait_for_window)" ]] || fail "--sound default that cannot open: no window: $(cat "$scratch/err")"
kill -INT "$(cat "$scratch/pid")"
expect_status 0
[[ "$(cat "$scratch/err")" == "tonvex: no sound device (Couldn't open $scratch/missing/g.raw), playing silently" ]] ||
  fail "--sound default that cannot open: $(cat "$scratch/err")"
tmux_end
run_in_pane "$scratch/missing/g.raw" "--sound \"System audio output device\""
expect_status 255
[[ "$(cat "$scratch/err")" == *"MIDAS Error: Unable to open sound device: Couldn't open $scratch/missing/g.raw" ]] ||
  fail "a named device that cannot open: $(cat "$scratch/err")"
tmux_end
run_in_pane "$scratch/h.raw" "--sound none"
[[ -n "$(wait_for_window)" ]] || fail "--sound none: no window: $(cat "$scratch/err")"
! pane_shows "Select Sound Card" || fail "--sound none: the menu was shown"
kill -INT "$(cat "$scratch/pid")"
expect_status 0
[[ ! -e "$scratch/h.raw" ]] || fail "--sound none opened the device"
tmux_end
echo "ok: the sound options skip the menu"
