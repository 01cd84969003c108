# What the end-to-end scripts share: an X server of their own (Xvfb), the
# real program in it, screenshots of its window and counts of their pixels,
# and closing the window as a window manager's close button does.
#
# Source it, then: e2e_start_x; e2e_start_game PROGRAM; screenshot; count
# KIND X Y W H; ...; e2e_close_game X11-CLOSE. Everything it started is
# stopped when the script exits.
# shellcheck shell=bash

e2e_here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# A sanitizer build of the program reports leaks of system libraries at exit.
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$e2e_here/lsan.supp}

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
# shellcheck disable=SC2317  # run by the trap
e2e_cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap e2e_cleanup EXIT

# e2e_start_x: an X server of 1024 x 768 at 24 bits; sets DISPLAY.
e2e_start_x() {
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
  # A config of its own: the keys a developer chose never reach the tests.
  export XDG_CONFIG_HOME="$work/config"
  # And a data folder: the games it plays are kept there, not the user's.
  export XDG_DATA_HOME="$work/data"
  unset QT_QPA_PLATFORM
}

# e2e_start_game COMMAND...: starts the program and waits for its window;
# sets game_pid, window, its geometry X Y WIDTH HEIGHT and top, the first row
# of the playfield under the menu bar.
e2e_start_game() {
  "$@" 2>"$work/game.log" &
  game_pid=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Zorbin Remake$' | head -1)
  [ -n "$window" ] || fail "no window titled \"Zorbin Remake\" appeared"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  if [ "$WIDTH" -ne 650 ] || [ "$HEIGHT" -le 505 ]; then
    fail "window is ${WIDTH}x${HEIGHT}, not a 650 x 505 playfield under a menu bar"
  fi
  # The playfield fills the window below the menu bar.
  top=$((HEIGHT - 505))
  shot="$work/shot.rgb"
}

# screenshot: the whole window into $shot, raw RGB.
screenshot() { import -window "$window" -depth 8 "rgb:$shot" 2>>"$work/import.log"; }

# until_seen TRIES COMMAND...: screenshots until the command succeeds, a
# tenth of a second apart.
until_seen() {
  local tries=$1 k
  shift
  for ((k = 0; k < tries; k++)); do
    screenshot && "$@" >/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# until_true TRIES COMMAND...: the command succeeds within TRIES tenths of a
# second (tried that many times, a tenth of a second apart).
until_true() {
  local tries=$1 k
  shift
  for ((k = 0; k < tries; k++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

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

# The section banner "Section nr." at (4080, 2280) twips: its white text is
# some 370 pixels of the box. A creature dropping between floors 1 and 2 has
# a few white pixels of its own (its eyes), far fewer than the text.
banner_box=(272 152 105 25)
banner_up() { [ "$(count white "${banner_box[@]}")" -ge 200 ]; }
banner_gone() { [ "$(count white "${banner_box[@]}")" -lt 100 ]; }

# e2e_menu KEY: opens the File menu from the keyboard (Alt+F) and picks the
# item whose underlined letter is KEY once the menu shows.
e2e_menu() {
  xdotool key alt+f
  for _ in $(seq 50); do
    [ "$(xdotool search --onlyvisible --pid "$game_pid" 2>/dev/null | wc -l)" -gt 1 ] && break
    sleep 0.05
  done
  xdotool key "$1"
}

# e2e_wait_exit WHAT [STATUS]: the program must end within ten seconds of
# WHAT, with STATUS (default 0).
e2e_wait_exit() {
  local want=${2:-0}
  for _ in $(seq 100); do
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$game_pid" 2>/dev/null && fail "the program is still running after $1"
  wait "$game_pid"
  local status=$?
  game_pid=
  [ "$status" -eq "$want" ] ||
    fail "after $1 the program exited with status $status, not $want: $(tail -3 "$work/game.log")"
}

# What the screenshot checker (its path in $looker) finds in the last
# screenshot.
# look shows|find|count ...: the pictures in the last screenshot.
# shellcheck disable=SC2154  # looker is set by the script that sources this
look() { "$looker" "$shot" "$WIDTH" "$top" "$@"; }

# figure FIRST X Y: the quarters Imgoma FIRST to FIRST + 3 of a player's set
# placed as a 2 x 2 figure at (X, Y) twips.
figure() {
  local n=$1 x=$2 y=$3
  echo "Imgoma$n@$x,$y Imgoma$((n + 1))@$((x + 250)),$y" \
    "Imgoma$((n + 2))@$x,$((y + 250)) Imgoma$((n + 3))@$((x + 250)),$((y + 250))"
}
# shows_set FIRST X Y: the set is drawn at (X, Y).
# shellcheck disable=SC2046  # the figure is a list of words
shows_set() { look shows $(figure "$@") >/dev/null; }
# standing: the places "X Y" where the player stands or walks (set A or E).
standing() {
  {
    look find Imgoma1 Imgoma2 Imgoma3 Imgoma4
    look find Imgoma17 Imgoma18 Imgoma19 Imgoma20
  } | sort -u
}
# dead: where the player lies dead (set C).
dead() { look find Imgoma9 Imgoma10 Imgoma11 Imgoma12; }
# stands_at X Y: the player stands at (X, Y), and nowhere else.
stands_at() { [ "$(standing)" = "$1 $2" ]; }
# player_drawn: the player's red head at his start place, after a screenshot.
player_drawn() { [ "$(count red 500 421 34 17)" -gt 20 ]; }

# e2e_close_game X11-CLOSE: the close button ends the program.
e2e_close_game() {
  kill -0 "$game_pid" 2>/dev/null || fail "the program ended by itself: $(tail -3 "$work/game.log")"
  "$1" "$window" || fail "could not ask the window to close"
  e2e_wait_exit "its window was closed"
}
