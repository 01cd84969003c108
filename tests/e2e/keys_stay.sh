#!/usr/bin/env bash
# The real program in an X server of its own (Xvfb): the game's keys stay
# with the game. A tap of Alt, the File menu opened by a click and left
# with Escape, a click on the menu bar that opens and closes it: after each
# one F2 and the arrow keys still play, as the recording of the game shows.
#
#   keys_stay.sh ZORBIN-REMAKE X11-CLOSE
set -u

game=$1
closer=$2
# shellcheck source-path=SCRIPTDIR source=common.sh
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"

e2e_start_x
record="$work/game.zs"
e2e_start_game "$game" --record "$record"
xdotool windowfocus --sync "$window" || fail "cannot give the window the keyboard"

# windows_shown: how many windows of the program show (the File menu is one more).
windows_shown() { xdotool search --onlyvisible --pid "$game_pid" 2>/dev/null | wc -l; }
menu_shows() { [ "$(windows_shown)" -gt 1 ]; }
menu_gone() { [ "$(windows_shown)" -eq 1 ]; }
# The File item on the menu bar, a few pixels into it.
click_file() { xdotool mousemove --window "$window" 12 $((top / 2)) click 1; }

# A tap of Alt alone, then F2 starts the game (Alt itself is a key of the
# game only once the game takes keys).
xdotool key alt
xdotool key F2
until_seen 100 player_drawn || fail "F2 after a tap of Alt did not start the game"
menu_gone || fail "a tap of Alt opened a menu"

# Alt again, then an arrow: it reaches the game (the banner goes), and
# Space after it jumps rather than opening the File menu.
xdotool key alt
xdotool keydown Right
sleep 0.2
xdotool keyup Right
until_seen 100 banner_gone || fail "the arrow key after a tap of Alt did not reach the game"
# (A menu opened by it would also turn the click below into a close, and
# keep Space out of the recording.)
xdotool key space
menu_gone || fail "Space after a tap of Alt opened the File menu"

# The File menu opened by a click and left with Escape.
click_file
until_true 100 menu_shows || fail "a click on File did not open the menu"
xdotool key Escape
until_true 100 menu_gone || fail "Escape did not close the File menu"
xdotool key Left
# A click on the menu bar that opens the menu, another that closes it.
click_file
until_true 100 menu_shows || fail "a click on File did not open the menu again"
click_file
until_true 100 menu_gone || fail "a second click on File did not close the menu"
xdotool key Up

e2e_close_game "$closer"
# The keys in the recording, in their order: Right, Space, Left, Up, with
# Start once and the taps of Alt (18) as keys of the game once it took keys.
keys=$(grep -E '^(keydown|keyup|menu) ' "$record" | grep -v -E '^key(down|up) 18$' | tr '\n' ,)
want="menu start,keydown 39,keyup 39,keydown 32,keyup 32,keydown 37,keyup 37,keydown 38,keyup 38,"
[ "$keys" = "$want" ] || fail "the game got the keys '$keys', not '$want'"
echo "e2e: after a tap of Alt, a menu left with Escape and a menu bar clicked twice, F2 and the keys all reached the game"
