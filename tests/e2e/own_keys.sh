#!/usr/bin/env bash
# The real program in an X server of its own (Xvfb) with keys of the
# player's own in its config: A, D, W, S and Control for Left, Right, Up,
# Down and Jump. They play (A walks him left, D back), the arrow Left they
# took no longer moves him, and the recording holds the game's own codes,
# so zorbin-sim replays it with every expect holding.
#
#   own_keys.sh ZORBIN-REMAKE X11-CLOSE E2E-LOOK ZORBIN-SIM
set -u

game=$1
looker=$3
sim=$4
# shellcheck source-path=SCRIPTDIR source=common.sh
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"

e2e_start_x
mkdir -p "$XDG_CONFIG_HOME/zorbin-remake"
printf '[keys]\nleft=A\nright=D\nup=W\ndown=S\njump=Control\n' >"$XDG_CONFIG_HOME/zorbin-remake/keys.conf"

recording=$work/game.zs
e2e_start_game "$game" --record "$recording"
xdotool windowfocus --sync "$window" || fail "cannot give the window the keyboard"
xdotool key F2
until_seen 100 stands_at 7500 6315 || fail "F2 did not show the player at (7500, 6315)"

# left_of X / right_of X: he stands on the bottom floor left (right) of X.
left_of() {
  local x y
  read -r x y <<<"$(standing)"
  [ -n "$x" ] && [ "$x" -lt "$1" ] && [ "$y" -eq 6315 ]
}
right_of() {
  local x y
  read -r x y <<<"$(standing)"
  [ -n "$x" ] && [ "$x" -gt "$1" ] && [ "$y" -eq 6315 ]
}
# step KEY TEST...: presses shorter than a tick (one step or none, never
# two: no walk into a mine) until the test holds.
step() {
  local key=$1
  shift
  for _ in $(seq 20); do
    xdotool keydown "$key" sleep 0.025 keyup "$key"
    sleep 0.15
    screenshot
    "$@" && return 0
  done
  return 1
}
step a left_of 7500 || fail "A did not walk him left: '$(standing)'"
place=$(standing)
# The arrow is no game key's now: he stays where he is.
xdotool keydown Left sleep 0.3 keyup Left
sleep 0.3
screenshot
[ "$(standing)" = "$place" ] || fail "the arrow Left moved him from '$place' to '$(standing)'"
read -r x _ <<<"$place"
step d right_of "$x" || fail "D did not walk him right of $x: '$(standing)'"
xdotool key ctrl
xdotool key s
sleep 0.3
e2e_menu e
e2e_wait_exit "File -> Exit"

# The recording holds the game's codes, not the keys': A as Left (37), D
# as Right (39), Control as Space (32), S as Down (40), the arrow as a key
# of no meaning to the game (255); Alt (18) opened the File menu.
codes=$(awk '$1 == "keydown" && $2 != 18 && !seen[$2]++ { printf "%s,", $2 }' "$recording")
[ "$codes" = "37,255,39,32,40," ] || fail "the recording's keys are '$codes', not '37,255,39,32,40,'"
"$sim" "$recording" >"$work/trace.jsonl" 2>"$work/sim.err"
status=$?
[ "$status" -eq 0 ] || fail "zorbin-sim replays the recording with status $status: $(head -3 "$work/sim.err")"
[ ! -s "$work/sim.err" ] || fail "zorbin-sim said: $(head -3 "$work/sim.err")"
echo "e2e: the player's own keys played, and the recording of the game holds the game's own codes"
