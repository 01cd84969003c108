#!/usr/bin/env bash
# The real program in an X server of its own (Xvfb): the title screen as it
# opens, Start by F2 and an arrow key from the real keyboard, and the close
# button.
#
#   title_screen.sh ZORBIN-REMAKE X11-CLOSE
set -u

game=$1
closer=$2
# shellcheck source-path=SCRIPTDIR source=common.sh
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"

e2e_start_x
e2e_start_game "$game"

# Centred on the 1024 x 768 screen, give or take a pixel or two of rounding.
off_x=$((2 * X + WIDTH - 1024))
off_y=$((2 * Y + HEIGHT - 768))
if [ "${off_x#-}" -gt 4 ] || [ "${off_y#-}" -gt 4 ]; then
  fail "window at ($X, $Y) is not centred"
fi

# Wait for the first frame: the girder Imgtaso(0) at (0, 1820) twips is drawn
# from pixel (0, 121) of the playfield.
girder_drawn() { [ "$(count red 0 121 1 1)" -eq 1 ]; }
until_seen 100 girder_drawn || fail "no red girder at pixel (0, 121) of the playfield"
[ "$(count red 0 120 1 1)" -eq 0 ] || fail "the girder starts above pixel row 121"
[ "$(count red 0 121 16 17)" -ge 60 ] || fail "the girder tile at (0, 121) is not red"
# The title in yellow in its box at (3000, 120) twips.
[ "$(count yellow 200 8 257 33)" -ge 100 ] || fail "no yellow title at (200, 8)"
# No player at his start place (7500, 6315) twips, no score line.
[ "$(count lit 500 421 34 34)" -eq 0 ] || fail "something is drawn at the player's start place"
[ "$(count white 8 0 180 50)" -eq 0 ] || fail "the score line shows at the title screen"

# F2 starts a game: the player (his red head) and the score line appear.
xdotool windowfocus --sync "$window" || fail "cannot give the window the keyboard"
xdotool key F2
until_seen 50 player_drawn || fail "F2 did not show the player at his start place"
[ "$(count white 8 0 180 50)" -gt 20 ] || fail "F2 did not show the score line"
# The section banner waits for the first key.
banner_up || fail "no section banner after F2"
xdotool keydown Right
sleep 0.2
xdotool keyup Right
until_seen 50 banner_gone || fail "the arrow key did not reach the game: the banner stays"

# The close button ends the program.
e2e_close_game "$closer"
echo "e2e: the title screen, F2, an arrow key and closing the window all as expected"
