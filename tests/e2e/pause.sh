#!/usr/bin/env bash
# The real program in an X server of its own (Xvfb): a recorded game paused
# twice, by P with Left held and by minimising the window. Paused, the
# playfield shows "Paused" and stands still; shown again after minimising,
# the game stays paused until P. Neither pause is in the recording: P never
# reaches the game, the held key is let go as the pause begins, no wait
# holds the time paused, and zorbin-sim replays the recording with every
# expect holding.
#
#   pause.sh ZORBIN-REMAKE X11-CLOSE X11-ICONIFY ZORBIN-SIM
set -u

game=$1
iconify=$3
sim=$4
# shellcheck source-path=SCRIPTDIR source=common.sh
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"

ms() { date +%s%3N; }
e2e_start_x
# No window manager runs here: this stands in for its minimising.
"$iconify" >"$work/iconify.out" 2>&1 &
until_true 100 grep -q ready "$work/iconify.out" || fail "x11_iconify did not start: $(cat "$work/iconify.out")"

recording=$work/game.zs
e2e_start_game "$game" --record "$recording"
xdotool windowfocus --sync "$window" || fail "cannot give the window the keyboard"
xdotool key F2
until_seen 100 player_drawn || fail "F2 did not start the game"

# The host's cover over the middle of the playfield: "Paused" in yellow.
cover=(175 210 300 80)
cover_shown() { [ "$(count yellow "${cover[@]}")" -ge 100 ]; }
cover_gone() { [ "$(count yellow "${cover[@]}")" -lt 100 ]; }
screenshot
cover_gone || fail "the playfield has the cover's yellow before any pause"

# --- Paused by P while Left is held ---
# (Paused at once: he makes a step or two at most, no farther than the
# ladder, where no mine lies.)
xdotool keydown Left key p
until_seen 50 cover_shown || fail "P did not cover the playfield with \"Paused\""
banner_gone || fail "Left did not start the section"
paused_at=$(ms)
cp "$shot" "$work/paused.rgb"
# Left is still held (the X server repeats it): nothing moves.
sleep 3
screenshot
cmp -s "$shot" "$work/paused.rgb" || fail "the playfield changed while paused"
xdotool keyup Left
xdotool key p
went_on_at=$(ms)
until_seen 50 cover_gone || fail "P again did not take the cover away"
# A crouch, safe wherever he stands.
xdotool keydown Down sleep 0.3 keyup Down
sleep 0.3

# --- Paused by minimising ---
xdotool windowminimize "$window" || fail "xdotool could not ask to minimise the window"
shown() { xdotool search --onlyvisible --name '^Zorbin Remake$' | grep -qx "$window"; }
until_true 100 eval '! shown' || fail "the window was not minimised"
minimised_at=$(ms)
sleep 3
xdotool windowmap "$window"
until_true 100 shown || fail "the window did not come back"
shown_at=$(ms)
xdotool windowfocus --sync "$window" || fail "cannot give the window the keyboard again"
until_seen 50 cover_shown || fail "minimising the window did not pause the game"
sleep 1
screenshot
cover_shown || fail "the game went on by itself once shown again"
xdotool key p
until_seen 50 cover_gone || fail "P did not go on after the window came back"
# A jump on the spot.
xdotool keydown space sleep 0.1 keyup space
sleep 0.2
e2e_menu e
e2e_wait_exit "File -> Exit"

# --- The recording ---
[ "$(tail -1 "$recording")" = "menu exit" ] || fail "the recording does not end with 'menu exit'"
if grep -qE '^key(down|up) (80|19)$' "$recording"; then
  fail "P or the Pause key reached the game: $(grep -nE '^key(down|up) (80|19)$' "$recording" | head -3)"
fi
# waits_after LINE: the milliseconds of the waits from the first LINE of the
# recording to the next keydown; nothing when there is no such LINE.
waits_after() {
  awk -v line="$1" '
    $0 == line && !seen { seen = 1; next }
    seen && $1 == "wait" { ms += $2 }
    seen && $1 == "keydown" { print ms + 0; exit }' "$recording"
}
# Left was let go as the pause began: the wait after it to Down is the
# time played after P, not the time paused.
gap=$(waits_after "keyup 37")
[ -n "$gap" ] || fail "no keyup of Left before the next key in the recording"
[ "$gap" -lt $((went_on_at - paused_at)) ] ||
  fail "the recording waits $gap ms across the pause of at least $((went_on_at - paused_at)) ms"
gap=$(waits_after "keyup 40")
[ -n "$gap" ] || fail "no keyup of Down before the next key in the recording"
[ "$gap" -lt $((shown_at - minimised_at)) ] ||
  fail "the recording waits $gap ms across the $((shown_at - minimised_at)) ms minimised"

"$sim" "$recording" >"$work/trace.jsonl" 2>"$work/sim.err"
status=$?
[ "$status" -eq 0 ] || fail "zorbin-sim replays the recording with status $status: $(head -3 "$work/sim.err")"
[ ! -s "$work/sim.err" ] || fail "zorbin-sim said: $(head -3 "$work/sim.err")"
echo "e2e: paused by P and by minimising, the game stood still, and its recording replays"
