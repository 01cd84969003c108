#!/usr/bin/env bash
# A game played in the real program in an X server of its own (Xvfb), with
# key presses from the X server's keyboard (its auto-repeat included), and
# screenshots compared pixel for pixel with the game's pictures:
#
#   - the title screen: the playfield, no houses, no mines, no player;
#   - F2: section 1 with its banner, the score line, the player at his start
#     place, ten houses and five mines;
#   - space held past the auto-repeat delay: a jump on the spot, the landing
#     and, once the held key repeats, a second jump; then he stands again;
#   - left, tapped and held: the banner gone, the player a few steps on;
#   - down held: he crouches where he stopped;
#   - File -> Stop from the keyboard (Alt+F, T): the player upside down at
#     his place; F2 starts a new game; the close button ends the program.
#
# The houses and mines of a game are random, so the player keeps to the
# bottom floor between its last mine (6000 to 6500 is deadly) and the lift
# shaft (8000 on), where nothing can harm him in the first seconds of a
# section; the whole game lasts about three seconds.
#
#   playthrough.sh ZORBIN-REMAKE X11-CLOSE E2E-LOOK [--screenshot FILE]
#
# With --screenshot the script instead starts a game, lets it run until the
# creatures are out and saves the playfield as a PNG image to FILE.
set -u

game=$1
closer=$2
looker=$3
picture=
if [ "${4:-}" = --screenshot ]; then
  picture=${5:?--screenshot needs a file name}
  case $picture in /*) ;; *) picture="$PWD/$picture" ;; esac
fi
# shellcheck source-path=SCRIPTDIR source=common.sh
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"

jumping() { look find Imgoma5 Imgoma6 Imgoma7 Imgoma8; }
# heads: where the player's head is (any of sets A and E, standing or not).
heads() { look find Imgoma1 Imgoma2; }
# creatures: true when at least two creatures show, in any of their poses.
creatures() {
  local n
  n=$({
    look find 'Imgvih1(0)' 'Imgvih2(0)' 'Imgvih3(0)' 'Imgvih4(0)'
    look find 'Imgpvih1(0)' 'Imgpvih2(0)' 'Imgpvih3(0)' 'Imgpvih4(0)'
    look find 'Imgovih1(0)' 'Imgovih2(0)' 'Imgovih3(0)' 'Imgovih4(0)'
  } | wc -l)
  [ "$n" -ge 2 ]
}

score_line() { [ "$(count white 8 0 180 50)" -gt 20 ]; }
ms_since() { awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%d", (b - a) * 1000 }'; }

e2e_start_x
e2e_start_game "$game"

# The title screen, once it is painted.
until_seen 100 look shows 'Imgtaso(0)' || fail "no first frame: the girder Imgtaso(0) is not drawn"
[ "$(count yellow 200 8 257 33)" -ge 100 ] || fail "no yellow title at (200, 8)"
[ -z "$(standing)$(heads)" ] || fail "the player shows at the title screen"
[ "$(look count Imgtalo1 Imgtalo2 Imgtalo3 Imgtalo4)" = 0 ] || fail "houses show at the title screen"
[ "$(look count Imgmiina1 Imgmiina2)" = 0 ] || fail "mines show at the title screen"
[ "$(count white 8 0 180 50)" -eq 0 ] || fail "the score line shows at the title screen"

# F2: section 1 waits behind its banner for the first key.
xdotool windowfocus --sync "$window" || fail "cannot give the window the keyboard"
xdotool key F2
until_seen 50 shows_set 1 7500 6315 || fail "F2 did not show the player (set A) at (7500, 6315)"
[ "$(standing)" = "7500 6315" ] || fail "the player shows elsewhere too: $(standing)"
score_line || fail "F2 did not show the score line"
banner_up || fail "no section banner after F2"
# Ten houses; one may stand at the player's start place, hidden under him.
read -r -a houses <<<"$(look count Imgtalo1 Imgtalo2 Imgtalo3 Imgtalo4)"
case ${houses[0]} in
  10) ;;
  9) [[ " ${houses[*]:1} " != *" 19 "* ]] || fail "house 19 shows under the player" ;;
  *) fail "${houses[0]} houses show at the start of section 1, not ten (places ${houses[*]:1})" ;;
esac
read -r -a mines <<<"$(look count Imgmiina1 Imgmiina2)"
[ "${mines[0]}" = 5 ] || fail "${mines[0]} mines show at the start of section 1, not five"

if [ -n "$picture" ]; then
  # A game in play for the README: the first key starts it; wait until at
  # least two creatures are out, the player standing at his start place.
  xdotool key Up
  sleep 1.5
  until_seen 30 creatures || fail "no two creatures came out of the pipes"
  mkdir -p "$(dirname "$picture")"
  import -window "$window" -crop "650x505+0+$top" +repage -strip "png:$picture" 2>>"$work/import.log" ||
    fail "could not save the screenshot to $picture"
  echo "e2e: saved the game in play to $picture"
  e2e_close_game "$closer"
  exit 0
fi

# Space, the first key: the banner goes and he jumps on the spot. Held past
# the keyboard's auto-repeat delay, the repeated press makes him jump again
# once he has landed. The screenshots of the held key are looked at later.
start=$EPOCHREALTIME
xdotool keydown space
shots=0
while [ "$(ms_since "$start")" -lt 1100 ]; do
  import -window "$window" -depth 8 "rgb:$work/jump-$shots.rgb" 2>>"$work/import.log" &&
    shots=$((shots + 1))
done
xdotool keyup space
until_seen 20 shows_set 1 7500 6315 || fail "the player did not land at his start place after the jump"
[ -z "$(jumping)" ] || fail "the player still shows jumping after he landed"
banner_gone || fail "the first key did not take the section banner away"

# Left, tapped once and then held a moment: a few steps along floor 5.
xdotool key Left
xdotool keydown Left
sleep 0.12
xdotool keyup Left
sleep 0.15
screenshot
read -r px py rest <<<"$(standing)"
if [ -z "${px:-}" ] || [ -n "${rest:-}" ]; then
  fail "no single standing player after the steps left: '$(standing)'"
fi
[ "$py" = 6315 ] || fail "after the steps left the player stands at y $py, not on floor 5"
if [ "$px" -lt 6750 ] || [ "$px" -gt 7250 ]; then
  fail "one to three steps left should bring the player from 7500 to 6750..7250, not $px"
fi
banner_gone || fail "the section banner is back"
score_line || fail "the score line went away"

# Down held: he crouches where he stands.
xdotool keydown Down
sleep 0.25
xdotool keyup Down
until_seen 10 look shows "Imgoma1@$px,6565" "Imgoma2@$((px + 250)),6565" ||
  fail "the player did not crouch at ($px, 6565): heads at '$(heads)'"
[ "$(heads)" = "$px 6565" ] || fail "the crouching player's head shows elsewhere too: $(heads)"
[ -z "$(standing)" ] || fail "a standing player shows besides the crouching one: $(standing)"

# File -> Stop from the keyboard: Alt+F opens the menu, T is Stop's key.
e2e_menu t
played=$(ms_since "$start")
until_seen 20 shows_set 9 "$px" 6565 ||
  fail "Stop did not show the dead player (set C) at ($px, 6565): dead at '$(dead)', after $played ms of play"
[ "$(dead)" = "$px 6565" ] || fail "the dead player shows elsewhere too: $(dead)"
[ -z "$(standing)$(heads)$(jumping)" ] || fail "another pose of the player shows besides the dead one"
banner_gone || fail "the section banner shows after Stop"

# The jump: standing screenshots before the jump are not taken, so the
# sequence must read jumping, standing at the start place, jumping again.
seen=
for ((k = 0; k < shots; k++)); do
  shot="$work/jump-$k.rgb"
  if [ -n "$(jumping)" ]; then
    pose=J
  elif shows_set 1 7500 6315; then
    pose=S
  else
    pose='?'
  fi
  [ "${seen: -1}" = "$pose" ] || seen="$seen$pose"
done
shot="$work/shot.rgb"
[[ $seen == *J*S*J* ]] ||
  fail "holding space did not make the player jump, land and jump again on the repeat (poses seen: $seen in $shots screenshots)"

# Start is enabled again after Stop: F2 begins a new game.
xdotool key F2
until_seen 30 shows_set 1 7500 6315 || fail "F2 after Stop did not start a new game"
[ -z "$(dead)" ] || fail "the dead player stays after the new game began"
banner_up || fail "no section banner in the new game"

e2e_close_game "$closer"
echo "e2e: played $played ms: the title, section 1, the jumps ($seen), the steps to $px, the crouch, Stop, a new game and closing the window all as expected"
