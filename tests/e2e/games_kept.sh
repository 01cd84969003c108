#!/usr/bin/env bash
# The real program in an X server of its own (Xvfb), without --record: two
# short games played, the first stopped, the second still in play when the
# window closes. Both are kept in the user's data folder as recordings that
# zorbin-sim replays. The program started again lists them in Game >
# Games...: Watch on the first row and on the second each starts a program
# of its own replaying one of the two files. A game played with --record
# is kept as well.
#
#   games_kept.sh ZORBIN-REMAKE X11-CLOSE ZORBIN-SIM
set -u

game=$1
closer=$2
sim=$3
# shellcheck source-path=SCRIPTDIR source=common.sh
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"

watchers=()
# shellcheck disable=SC2317  # run by the trap
stop_watchers() {
  local pid
  for pid in "${watchers[@]}"; do kill "$pid" 2>/dev/null; done
  e2e_cleanup
}
trap stop_watchers EXIT

title_shown() { [ "$(count red 500 421 34 17)" -eq 0 ]; }
kept() { find "$XDG_DATA_HOME/zorbin-remake/games" -name '*.zs' 2>/dev/null | sort; }
one_kept() { [ "$(kept | wc -l)" -eq 1 ]; }
windows() { xdotool search --onlyvisible --name '^Zorbin Remake$' 2>/dev/null | sort; }
menu_open() { [ "$(xdotool search --onlyvisible --pid "$game_pid" 2>/dev/null | wc -l)" -gt 1 ]; }
dialog_gone() { [ -z "$(xdotool search --onlyvisible --name '^Games$')" ]; }

e2e_start_x
e2e_start_game "$game"
xdotool windowfocus --sync "$window" || fail "cannot give the window the keyboard"

# The first game: F2, then File > Stop.
xdotool key F2
until_seen 100 player_drawn || fail "F2 did not start the first game"
e2e_menu t
until_seen 100 title_shown || fail "File > Stop did not stop the first game"
until_true 100 one_kept || fail "the stopped game was not kept: $(kept)"
# The second game, in play when the window closes.
xdotool key F2
until_seen 100 player_drawn || fail "F2 did not start the second game"
e2e_close_game "$closer"
mapfile -t games < <(kept)
[ "${#games[@]}" -eq 2 ] || fail "not two games kept: ${games[*]}"
for file in "${games[@]}"; do
  "$sim" --no-trace "$file" 2>"$work/sim.err" ||
    fail "zorbin-sim replays $file with status $?: $(head -3 "$work/sim.err")"
done
grep -q "not kept" "$work/game.log" && fail "the program said: $(grep "not kept" "$work/game.log")"

# --- The program again, with --record too: its Games list has them ---
e2e_start_game "$game" --record "$work/third.zs"
xdotool windowfocus --sync "$window" || fail "cannot give the window the keyboard"
xdotool key alt+g
until_true 50 menu_open || fail "Alt+G did not open the Game menu"
xdotool key g
dialog=$(timeout 20 xdotool search --sync --onlyvisible --name '^Games$' | head -1)
[ -n "$dialog" ] || fail "Game > Games... showed no dialog titled \"Games\""
xdotool windowfocus --sync "$dialog" || fail "cannot give the dialog the keyboard"

# watch: Alt+W, and the new window of a program replaying a kept game;
# sets watched to that file.
before=
new_window() { comm -13 <(echo "$before") <(windows) | head -1; }
has_new_window() { [ -n "$(new_window)" ]; }
watch() {
  local pid
  before=$(windows)
  xdotool key alt+w
  until_true 200 has_new_window || fail "Watch started no window"
  pid=$(xdotool getwindowpid "$(new_window)") || fail "the watching window has no process id"
  watchers+=("$pid")
  watched=$(tr '\0' '\n' <"/proc/$pid/cmdline" | grep -A1 -x -- --replay | tail -1)
}
watch
first=$watched
xdotool windowfocus --sync "$dialog" || fail "cannot give the dialog the keyboard again"
xdotool key Down
watch
second=$watched
echo "e2e: watched $first and $second"
watched=$(printf '%s\n' "$first" "$second" | sort)
[ "$watched" = "$(printf '%s\n' "${games[@]}")" ] ||
  fail "the two rows watched were $first and $second, not the two games kept: ${games[*]}"

xdotool key Escape
until_true 100 dialog_gone ||
  fail "Escape did not close the Games dialog"
# The watching programs end (they lie over the window, as no window
# manager places them).
for pid in "${watchers[@]}"; do kill "$pid"; done
only_one_window() { [ "$(windows | wc -l)" -eq 1 ]; }
until_true 100 only_one_window || fail "the watching programs did not end"
# A third game, in play at the close: --record's file has it, and so do
# the games kept.
xdotool windowfocus --sync "$window" || fail "cannot give the window the keyboard"
xdotool key F2
until_seen 100 player_drawn || fail "F2 did not start the third game"
e2e_close_game "$closer"
[ "$(kept | wc -l)" -eq 3 ] || fail "the game played with --record was not kept too: $(kept)"
third=$(comm -13 <(printf '%s\n' "${games[@]}") <(kept))
for file in "$work/third.zs" "$third"; do
  "$sim" --no-trace "$file" 2>"$work/sim.err" ||
    fail "zorbin-sim replays $file with status $?: $(head -3 "$work/sim.err")"
done
echo "e2e: two games kept without --record, each replays, and the next run lists and watches both"
