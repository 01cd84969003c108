#!/usr/bin/env bash
# The real program in an X server of its own (Xvfb): F11 shows the window
# full screen with the playfield alone, no menu bar, as large as keeps its
# shape and its pixels sharp, checked pixel by pixel against the window at
# 1x; F11 again brings the window back as it was, its menu bar too.
#
#   full_screen.sh ZORBIN-REMAKE X11-CLOSE [SAVE.png]
set -u

game=$1
closer=$2
save=${3:-}
# shellcheck source-path=SCRIPTDIR source=common.sh
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"

e2e_start_x
e2e_start_game "$game"
girder_drawn() { [ "$(count red 0 121 1 1)" -eq 1 ]; }
until_seen 100 girder_drawn || fail "no red girder at pixel (0, 121) of the playfield"
cp "$shot" "$work/one.rgb"
one_width=$WIDTH
one_height=$HEIGHT
one_top=$top

xdotool windowfocus --sync "$window" || fail "cannot give the window the keyboard"
xdotool key F11
for _ in $(seq 50); do
  eval "$(xdotool getwindowgeometry --shell "$window")"
  [ "$WIDTH" -eq 1024 ] && [ "$HEIGHT" -eq 768 ] && break
  sleep 0.1
done
[ "$WIDTH" -eq 1024 ] && [ "$HEIGHT" -eq 768 ] || fail "after F11 the window is ${WIDTH}x${HEIGHT}, not the screen"
sleep 0.5
screenshot || fail "no screenshot full screen"
[ -n "$save" ] && import -window root "$save"
# The title's labels stand above row 60 of the playfield and below row 480.
# The playfield stands in the whole screen: no menu bar above it.
python3 "$e2e_here/sharp.py" "$work/one.rgb" "$one_width" "$one_top" "$shot" "$WIDTH" "$HEIGHT" 0 60 480 ||
  fail "the full-screen playfield is not the 1x one with sharp pixels on the whole screen"

xdotool key F11
for _ in $(seq 50); do
  eval "$(xdotool getwindowgeometry --shell "$window")"
  [ "$WIDTH" -eq "$one_width" ] && [ "$HEIGHT" -eq "$one_height" ] && break
  sleep 0.1
done
if [ "$WIDTH" -ne "$one_width" ] || [ "$HEIGHT" -ne "$one_height" ]; then
  fail "after F11 again the window is ${WIDTH}x${HEIGHT}, not ${one_width}x${one_height} with its menu bar"
fi
# The menu bar is back: the File menu opens from it.
click_file() { xdotool mousemove --window "$window" 12 $((one_top / 2)) click 1; }
menu_shows() { [ "$(xdotool search --onlyvisible --pid "$game_pid" 2>/dev/null | wc -l)" -gt 1 ]; }
click_file
for _ in $(seq 100); do
  menu_shows && break
  sleep 0.1
done
menu_shows || fail "after full screen a click on File did not open the menu"
xdotool key Escape
kill -0 "$game_pid" || fail "the program ended"
e2e_close_game "$closer"
echo "e2e: F11 goes full screen, the playfield alone with sharp pixels, and back with the menu bar"
