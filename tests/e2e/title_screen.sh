#!/usr/bin/env bash
# The real program in an X server of its own (Xvfb): the title screen as it
# opens, Start by F2 and an arrow key from the real keyboard, and the close
# button.
#
#   title_screen.sh ZORBIN-REMAKE X11-CLOSE
set -u

game=$1
closer=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# A sanitizer build of the program reports leaks of system libraries at exit.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$here/lsan.supp}

fail() {
  echo "e2e: $*" >&2
  exit 1
}

for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (./dev test installs it)"
done

work=$(mktemp -d)
xvfb_pid=
game_pid=
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number once it listens.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(tail -3 "$work/xvfb.log")"
  sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not report its display"
DISPLAY=":$(head -1 "$work/display")"
export DISPLAY
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM

"$game" 2>"$work/game.log" &
game_pid=$!

window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Zorbin Remake$' | head -1)
[ -n "$window" ] || fail "no window titled \"Zorbin Remake\" appeared"

eval "$(xdotool getwindowgeometry --shell "$window")"
if [ "$WIDTH" -ne 650 ] || [ "$HEIGHT" -le 505 ]; then
  fail "window is ${WIDTH}x${HEIGHT}, not a 650 x 505 playfield under a menu bar"
fi
# Centred on the 1024 x 768 screen, give or take a pixel or two of rounding.
off_x=$((2 * X + WIDTH - 1024))
off_y=$((2 * Y + HEIGHT - 768))
if [ "${off_x#-}" -gt 4 ] || [ "${off_y#-}" -gt 4 ]; then
  fail "window at ($X, $Y) is not centred"
fi
# The playfield fills the window below the menu bar.
top=$((HEIGHT - 505))

shot="$work/shot.rgb"
screenshot() { import -window "$window" -depth 8 "rgb:$shot" 2>>"$work/import.log"; }

# pixels X Y W H: the red, green and blue bytes of every pixel of the
# playfield rectangle, row by row.
pixels() {
  local x=$1 y=$2 w=$3 h=$4 row
  for ((row = y; row < y + h; row++)); do
    od -An -v -tu1 -j $(((((top + row) * WIDTH) + x) * 3)) -N $((w * 3)) "$shot"
  done
}
# count KIND X Y W H: how many pixels of the rectangle are of that kind.
count() {
  local kind=$1
  shift
  pixels "$@" | awk -v kind="$kind" '
    { for (f = 1; f <= NF; f++) { c[k++ % 3] = $f; if (k % 3 == 0) see(c[0], c[1], c[2]) } }
    function see(r, g, b) {
      if (kind == "red" && r >= 200 && g < 60 && b < 60) n++
      if (kind == "yellow" && r >= 200 && g >= 200 && b < 60) n++
      if (kind == "white" && r >= 200 && g >= 200 && b >= 200) n++
      if (kind == "lit" && r + g + b > 0) n++
    }
    END { print n + 0 }'
}

# Wait for the first frame: the girder Imgtaso(0) at (0, 1820) twips is drawn
# from pixel (0, 121) of the playfield.
for _ in $(seq 100); do
  screenshot && [ "$(count red 0 121 1 1)" -eq 1 ] && break
  sleep 0.1
done
[ "$(count red 0 121 1 1)" -eq 1 ] || fail "no red girder at pixel (0, 121) of the playfield"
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
for _ in $(seq 50); do
  screenshot && [ "$(count red 500 421 34 17)" -gt 20 ] && break
  sleep 0.1
done
[ "$(count red 500 421 34 17)" -gt 20 ] || fail "F2 did not show the player at his start place"
[ "$(count white 8 0 180 50)" -gt 20 ] || fail "F2 did not show the score line"
# The section banner at (4080, 2280) twips waits for the first key.
banner=(272 152 105 25)
[ "$(count white "${banner[@]}")" -gt 20 ] || fail "no section banner after F2"
xdotool keydown Right
sleep 0.2
xdotool keyup Right
for _ in $(seq 50); do
  screenshot && [ "$(count white "${banner[@]}")" -eq 0 ] && break
  sleep 0.1
done
[ "$(count white "${banner[@]}")" -eq 0 ] || fail "the arrow key did not reach the game: the banner stays"

# The close button ends the program.
kill -0 "$game_pid" 2>/dev/null || fail "the program ended by itself: $(tail -3 "$work/game.log")"
"$closer" "$window" || fail "could not ask the window to close"
for _ in $(seq 100); do
  kill -0 "$game_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$game_pid" 2>/dev/null && fail "the program is still running after its window was closed"
wait "$game_pid"
status=$?
game_pid=
[ "$status" -eq 0 ] || fail "the program exited with status $status: $(tail -3 "$work/game.log")"
echo "e2e: the title screen, F2, an arrow key and closing the window all as expected"
