#!/usr/bin/env bash
# Recording a game and watching it again, in the real program in an X server
# of its own (Xvfb) with key presses from its keyboard:
#
#   - a game recorded with --record: Left held into three steps to the
#     ladder, Up held until he stands on floor 4, Left held again until he
#     walks into the hole there and loses a life; after the respawn space
#     held past the keyboard's auto-repeat delay (two jumps on the spot),
#     Stop, a new game, a crouch, Stop again and File -> Exit;
#   - zorbin-sim replays the recording: every expect line holds, and the
#     trace shows the climb, the jumps and the lost life; a copy with one
#     expect value changed fails with that line's number and status 3;
#   - --replay plays the recording in the window, deaf to the keyboard, and
#     ends on exactly the picture the recorded game ended on; then the game
#     is the player's; a replay whose expect fails says so in the title and
#     ends with status 3;
#   - a recording game killed with SIGKILL leaves a file that replays up to
#     the last key it got; SIGTERM, SIGINT, SIGHUP and SIGQUIT end a
#     recording game with status 0 and the file closed with its expect
#     lines;
#   - a recording whose disk fills up mid-game (a file size limit) is
#     reported at once in the title and on standard error, the game plays
#     on, the program ends with status 1 and the file holds whole lines
#     that replay;
#   - the X server dying under a recording game (a logout) still finishes
#     the recording with its expect lines.
#
#   replay.sh ZORBIN-REMAKE X11-CLOSE E2E-LOOK ZORBIN-SIM
set -u

game=$1
closer=$2
looker=$3
sim=$4
# shellcheck source-path=SCRIPTDIR source=common.sh
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"

someone_dead() { [ -n "$(dead)" ]; }

# where: the one place the player stands, after a screenshot; fails when he
# stands nowhere or in more places than one.
where() {
  screenshot
  local places
  places=$(standing)
  [ -n "$places" ] && [ "$(wc -l <<<"$places")" -eq 1 ] || return 1
  echo "$places"
}

# step_to X: single steps along the floor until the player stands at X. A
# press shorter than a tick makes one step or none, never two.
step_to() {
  local want=$1 x="?" y="?" key place
  for _ in $(seq 40); do
    place=$(where) || fail "no single standing player on the way to $want: '$(standing)'"
    read -r x y <<<"$place"
    [ "$x" -eq "$want" ] && return 0
    key=Left
    [ "$x" -lt "$want" ] && key=Right
    xdotool keydown "$key" sleep 0.025 keyup "$key"
    sleep 0.15
  done
  fail "the player did not get to $want in 40 single steps (he stands at $x $y)"
}

# The values of the game state record in a trace line: one a line.
state_values() {
  local s=${1#*\"state\":\{}
  tr ',' '\n' <<<"${s%%\}*}"
}
# held_until_repeated CODE: waits, while a key is held, until the recording
# so far ends in two or more presses of CODE (the key's repeat reached the
# game, however slowly a busy machine brings it); at most 30 s.
held_until_repeated() {
  local deadline=$((SECONDS + 30))
  until awk -v k="$1" '$1 == "keydown" && $2 == k { n++ } $1 == "keyup" && $2 == k { n = 0 }
      END { exit n < 2 }' "$recording"; do
    [ "$SECONDS" -ge "$deadline" ] && return 1
    sleep 0.1
  done
}
waits_ms() { awk '$1 == "wait" { ms += $2 } END { print ms + 0 }' "$1"; }
# presses CODE: how many presses of CODE the recording so far has since the
# key's last release.
presses() {
  awk -v k="$1" '$1 == "keydown" && $2 == k { n++ } $1 == "keyup" && $2 == k { n = 0 }
      END { print n + 0 }' "$recording"
}
# pressed_again CODE N: waits, while a key is held, until the recording has
# more than N presses of it since its release (a repeat reached the game,
# however slowly a busy machine brings it); at most 30 s.
pressed_again() {
  local deadline=$((SECONDS + 30))
  until [ "$(presses "$1")" -gt "$2" ]; do
    [ "$SECONDS" -ge "$deadline" ] && return 1
    sleep 0.05
  done
}

e2e_start_x

# --- The recorded game ---
recording=$work/game.zs
e2e_start_game "$game" --record "$recording"
until_seen 100 look shows 'Imgtaso(0)' || fail "no first frame: the girder Imgtaso(0) is not drawn"
xdotool windowfocus --sync "$window" || fail "cannot give the window the keyboard"
xdotool key F2
until_seen 50 stands_at 7500 6315 || fail "F2 did not show the player at (7500, 6315)"
banner_up || fail "no section banner after F2"

# The first key starts the ticks 70 ms on: held some 220 ms it makes three
# steps to the foot of the ladder at 6750; single steps put right what the
# timing did not. Up held: five steps up the ladder, and he stands on
# floor 4; held on until the key's repeat has reached the game there, the
# repeats change nothing. Within seconds of the start an enemy may come
# down to him (on a busy machine the repeat can take that long): then he
# comes back at the start and climbs again.
for try in 1 2 3; do
  xdotool keydown Left sleep 0.22 keyup Left
  sleep 0.2
  step_to 6750
  xdotool keydown Up
  until_seen 30 stands_at 6750 5065 || fail "holding Up at the ladder did not bring him to (6750, 5065): '$(standing)'"
  pressed_again 38 "$(presses 38)" || fail "Up held for 30 s never repeated"
  xdotool keyup Up
  screenshot
  stands_at 6750 5065 && break
  # Not where he stood: only a death (and the respawn at the start) may
  # have taken him away.
  until_seen 80 stands_at 7500 6315 || fail "the player left the top of the ladder: '$(standing)'"
  [ "$try" -lt 3 ] || fail "an enemy took the player from the top of the ladder three times"
done
# Left held on floor 4: at 6000 the hole takes him.
xdotool keydown Left
until_seen 100 someone_dead || fail "walking left on floor 4 did not end in the hole: '$(standing)'"
xdotool keyup Left
# He falls to floor 5, blinks for some three seconds and comes back.
until_seen 80 stands_at 7500 6315 || fail "the player did not come back at (7500, 6315) after the death"
banner_up || fail "no section banner after the respawn"

# Space held well past the auto-repeat delay (long enough for the repeats
# to reach a game slowed down by a busy machine or the sanitizers): a jump
# on the spot, and once the key repeats another one.
xdotool keydown space sleep 2
held_until_repeated 32 || fail "space held for 30 s never repeated"
xdotool keyup space
until_seen 40 stands_at 7500 6315 || fail "the player did not land at (7500, 6315)"

e2e_menu t
until_seen 20 shows_set 9 7500 6315 || fail "Stop did not show the dead player at (7500, 6315)"
xdotool key F2
until_seen 30 stands_at 7500 6315 || fail "F2 after Stop did not start a new game"
banner_up || fail "no section banner in the new game"
xdotool keydown Down sleep 0.3 keyup Down
sleep 0.2
# The last act is Stop: after it the screen stands still.
e2e_menu t
until_seen 20 shows_set 9 7500 6565 || fail "Stop did not show the crouching player dead at (7500, 6565): '$(dead)'"
sleep 0.3
screenshot
cp "$shot" "$work/recorded.rgb"
e2e_menu e
e2e_wait_exit "File -> Exit"

# --- The recording, replayed headless ---
[ -s "$recording" ] || fail "no recording in $recording"
[[ "$(head -1 "$recording")" =~ ^#\ zorbin-remake\ [0-9][0-9.]*$ ]] ||
  fail "the recording does not begin with the build that made it: '$(head -1 "$recording")'"
read -r first seed rest <<<"$(sed -n 2p "$recording")"
if [ "$first" != seed ] || ! [[ $seed =~ ^[0-9]+$ ]] || [ -n "$rest" ]; then
  fail "the recording does not go on with its seed: '$(sed -n 2p "$recording")'"
fi
[ "$(tail -1 "$recording")" = "menu exit" ] || fail "the recording of a game ended by Exit does not end with 'menu exit'"
"$sim" "$recording" >"$work/trace.jsonl" 2>"$work/sim.err"
status=$?
[ "$status" -eq 0 ] || fail "zorbin-sim replays the recording with status $status: $(head -3 "$work/sim.err")"
[ ! -s "$work/sim.err" ] || fail "zorbin-sim said: $(head -3 "$work/sim.err")"
# The checker of recordings takes it as a whole recording of play.
verdict=$("$sim" --verify "$recording" 2>"$work/verify.err")
status=$?
[ "$status" -eq 0 ] || fail "zorbin-sim --verify refuses the recording with status $status: $(head -3 "$work/verify.err")"
[[ $verdict == '{"verified":true,"build":"'* ]] || fail "zorbin-sim --verify printed: $verdict"
# One expect line for every field and array entry, just before 'menu exit'.
expects=$(grep -c '^expect ' "$recording")
values=$(state_values "$(head -1 "$work/trace.jsonl")" | wc -l)
[ "$expects" -eq "$values" ] || fail "$expects expect lines for the $values values of the record"
[ "$(tail -n $((expects + 1)) "$recording" | grep -vc '^expect ')" -eq 1 ] ||
  fail "the expect lines do not all stand at the end of the recording"
# The game did what the keys asked for.
had() { grep "\"event\":\"$1\"" "$work/trace.jsonl" | grep -q "$2"; }
had Tmr2_Timer '"climbdir":4,' || fail "the recorded game has no climb"
had Tmr2_Timer '"playery":5065,' || fail "the recorded game never reached floor 4"
had Tmr2_Timer '"jumpphase":5,' || fail "the recorded game has no jump"
had Tmr2_Timer '"dying":1,' || fail "the recorded game lost no life"
had Tmr4_Timer '"lives":4,' || fail "the life lost does not show in lives"
[ "$(grep -c '"event":"mnustop_Click"' "$work/trace.jsonl")" -eq 2 ] || fail "the trace has not two Stops"
[ "$(grep -c '"event":"mnustart_Click"' "$work/trace.jsonl")" -eq 2 ] || fail "the trace has not two Starts"
# Held keys repeat: two presses of space, and of Up, before their release.
repeats() { awk -v k="$1" '$1 == "keydown" && $2 == k { n++ } $1 == "keyup" && $2 == k { if (n >= 2) r = 1; n = 0 } END { exit !r }' "$recording"; }
repeats 32 || fail "the recording has no repeated press of space"
repeats 38 || fail "the recording has no repeated press of Up"

# A copy with one expect value changed: that line fails, with status 3.
changed=$work/changed.zs
line=$(grep -n '^expect playery ' "$recording" | cut -d: -f1)
[ -n "$line" ] || fail "no expect line for playery"
awk -v n="$line" 'NR == n { $3 = $3 + 250 } { print }' "$recording" >"$changed"
read -r _ _ was <<<"$(sed -n "${line}p" "$recording")"
"$sim" "$changed" >/dev/null 2>"$work/sim.err"
status=$?
[ "$status" -eq 3 ] || fail "a changed expect value gives status $status, not 3"
want="line $line: expected playery $((was + 250)), found $was"
[ "$(cat "$work/sim.err")" = "$want" ] || fail "a changed expect value says '$(cat "$work/sim.err")', not '$want'"

# --- The recording, replayed in the window ---
length=$(waits_ms "$recording")
e2e_start_game "$game" --replay "$recording"
started=$EPOCHREALTIME
xdotool windowfocus --sync "$window" || fail "cannot give the replay's window the keyboard"
# The keyboard and the menu are the replay's own while it plays.
sleep 1
xdotool key Right F2 space
remaining=$(awk -v a="$started" -v b="$EPOCHREALTIME" -v l="$length" 'BEGIN { s = l / 1000 - (b - a) + 0.5; print (s > 0 ? s : 0) }')
sleep "$remaining"
cmp_recorded() { cmp -s "$shot" "$work/recorded.rgb"; }
until_seen 30 cmp_recorded ||
  fail "$length ms into the replay the window does not show what the recorded game ended on (player at '$(standing)', dead at '$(dead)')"
grep -q 'differs' "$work/game.log" && fail "the replay says: $(tail -1 "$work/game.log")"
# The replay is over: the game is the player's.
xdotool key F2
until_seen 30 stands_at 7500 6315 || fail "F2 after the replay did not start a game"
e2e_close_game "$closer"

# A replay whose expect does not hold says so in the title and on standard
# error, and the program ends with status 3.
printf 'seed 1\nmenu start\nwait 3000\nexpect lives 4\nwait 100\n' >"$work/wrong.zs"
e2e_start_game "$game" --replay "$work/wrong.zs"
for _ in $(seq 100); do
  title=$(xdotool getwindowname "$window" 2>/dev/null)
  [ "$title" != "Zorbin Remake" ] && break
  sleep 0.1
done
[ "$title" = "Zorbin Remake - replay differs: line 4: expected lives 4, found 5" ] ||
  fail "a failing expect shows the title '$title'"
"$closer" "$window" || fail "could not ask the window to close"
e2e_wait_exit "a replay whose expect failed was closed" 3
grep -q 'line 4: expected lives 4, found 5' "$work/game.log" ||
  fail "the failing expect is not on standard error: $(tail -2 "$work/game.log")"

# A recording cut short while the window plays it says so in the title and
# on standard error, and the program ends with status 4. Every 10 s of its
# game stand 80 KB of comments, so whenever the cut comes, some of what
# follows it is still to be read.
long_replay=$work/long-replay.zs
{
  printf 'seed 1\nmenu start\nwait 100\nkeydown 65\nkeyup 65\n'
  for _ in $(seq 8); do
    printf 'wait 10000\n'
    head -c 80000 /dev/zero | tr '\0' '#' | fold -w 1000
    echo
  done
} >"$long_replay"
e2e_start_game "$game" --replay "$long_replay"
truncate -s 100000 "$long_replay"
for _ in $(seq 1200); do
  title=$(xdotool getwindowname "$window" 2>/dev/null)
  [ "$title" != "Zorbin Remake" ] && break
  sleep 0.1
done
[[ $title == "Zorbin Remake - the recording changed while it played, at line "* ]] ||
  fail "a recording cut while it played shows the title '$title'"
"$closer" "$window" || fail "could not ask the window to close"
e2e_wait_exit "a replay whose recording was cut was closed" 4
grep -q "zorbin-remake: $long_replay: the recording changed while it played, at line " "$work/game.log" ||
  fail "the cut recording is not said on standard error: $(tail -2 "$work/game.log")"

# --- SIGKILL: the file holds every input up to the last key ---
killed=$work/killed.zs
e2e_start_game "$game" --record "$killed"
xdotool windowfocus --sync "$window" || fail "cannot give the window the keyboard"
xdotool key F2
until_seen 50 stands_at 7500 6315 || fail "F2 did not start the game to be killed"
xdotool key Up
sleep 0.3
xdotool key Right
sleep 1
kill -KILL "$game_pid"
wait "$game_pid" 2>/dev/null
game_pid=
[ "$(tail -1 "$killed")" = "keyup 39" ] || fail "the killed game's recording ends with '$(tail -1 "$killed")', not the last key 'keyup 39'"
"$sim" "$killed" >"$work/killed.jsonl" 2>"$work/sim.err"
status=$?
[ "$status" -eq 0 ] || fail "the killed game's recording replays with status $status: $(head -3 "$work/sim.err")"
last=$(tail -1 "$work/killed.jsonl")
[[ $last == *'"event":"Pic1_KeyUp","key":39'* ]] || fail "the killed game's replay does not end on the release of Right: ${last:0:80}"
[[ $last == *'"section":1,'* && $last == *'"lives":5,'* ]] ||
  fail "the killed game's replay does not end in section 1 with five lives"

# --- SIGTERM, SIGINT, SIGHUP and SIGQUIT end the game as its close button does ---
for sig in TERM INT HUP QUIT; do
  ended=$work/ended-$sig.zs
  e2e_start_game "$game" --record "$ended"
  xdotool windowfocus --sync "$window" || fail "cannot give the window the keyboard"
  xdotool key F2
  until_seen 50 stands_at 7500 6315 || fail "F2 did not start the game to end with SIG$sig"
  xdotool key Left
  sleep 0.3
  kill -"$sig" "$game_pid"
  e2e_wait_exit "SIG$sig"
  [ "$(grep -c '^expect ' "$ended")" -eq "$expects" ] ||
    fail "after SIG$sig the recording has $(grep -c '^expect ' "$ended") expect lines, not $expects"
  [[ $(tail -1 "$ended") == expect\ * ]] || fail "after SIG$sig the recording ends with '$(tail -1 "$ended")'"
  "$sim" "$ended" >/dev/null 2>"$work/sim.err"
  status=$?
  [ "$status" -eq 0 ] || fail "the recording ended by SIG$sig replays with status $status: $(head -3 "$work/sim.err")"
done

# --- A disk that fills up mid-game ---
full=$work/full.zs
(
  trap '' XFSZ
  ulimit -f 1
  exec "$game" --record "$full"
) 2>"$work/game.log" &
game_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Zorbin Remake$' | head -1)
[ -n "$window" ] || fail "no window for the game recorded onto a full disk"
xdotool windowfocus --sync "$window" || fail "cannot give the window the keyboard"
xdotool key F2
until_seen 50 stands_at 7500 6315 || fail "F2 did not start the game recorded onto a full disk"
# Keys are pressed until the recording outgrows its limit, however long a
# busy machine takes: a key reaches the recording only when it reaches the
# game, and none does while the player dies; F2 starts a new game after
# game over. Two minutes is far past any stall seen.
title=
deadline=$((SECONDS + 120))
while [ "$SECONDS" -lt "$deadline" ]; do
  xdotool key --delay 30 Left Right F2
  title=$(xdotool getwindowname "$window" 2>/dev/null)
  [ "$title" != "Zorbin Remake" ] && break
done
[ "$title" = "Zorbin Remake - recording failed: File too large" ] ||
  fail "a recording past the file size limit shows the title '$title' ($(wc -c <"$full") bytes written)"
grep -q "cannot write the recording into '$full': File too large" "$work/game.log" ||
  fail "the failed write is not on standard error: $(tail -2 "$work/game.log")"
# The game plays on.
xdotool key Left
sleep 0.2
kill -0 "$game_pid" 2>/dev/null || fail "the game whose recording failed ended by itself: $(tail -3 "$work/game.log")"
"$closer" "$window" || fail "could not ask the window to close"
e2e_wait_exit "closing a game whose recording failed" 1
[ "$(tail -c 1 "$full" | od -An -c | tr -d ' ')" = '\n' ] || fail "the recording past the limit ends inside a line"
"$sim" "$full" >/dev/null 2>"$work/sim.err"
status=$?
if [ "$status" -ne 0 ] || [ -s "$work/sim.err" ]; then
  fail "the recording cut at the limit replays with status $status: $(head -3 "$work/sim.err")"
fi

# --- The display lost under a recording game: the recording is finished ---
lost=$work/lost.zs
e2e_start_game "$game" --record "$lost"
xdotool windowfocus --sync "$window" || fail "cannot give the window the keyboard"
xdotool key F2
until_seen 50 stands_at 7500 6315 || fail "F2 did not start the game whose display is lost"
xdotool key Right
sleep 0.3
kill "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null
xvfb_pid=
e2e_wait_exit "the X server died" 1
[ "$(grep -c '^expect ' "$lost")" -eq "$expects" ] ||
  fail "with the display lost the recording has $(grep -c '^expect ' "$lost") expect lines, not $expects"
"$sim" "$lost" >/dev/null 2>"$work/sim.err"
status=$?
[ "$status" -eq 0 ] || fail "the recording whose display was lost replays with status $status: $(head -3 "$work/sim.err")"

echo "e2e: recorded $length ms of play ($(grep -c '^key' "$recording") key events, $expects expect lines), replayed it headless and in the window pixel for pixel; SIGKILL, SIGTERM, SIGINT, SIGHUP, SIGQUIT, a full disk and a lost display leave replayable recordings"
