#!/usr/bin/env bash
# Measures the real program in an X server of its own (Xvfb): how soon its
# first frame is up, what it costs while it idles at the title screen and
# while it plays section 1 — CPU time, wake-ups (context switches of all its
# threads) — and its peak memory.
#
#   window_harness.sh ZORBIN-REMAKE [IDLE-SECONDS [PLAY-SECONDS]]
#
# The same is measured for a bare Qt window with the game's menu under the
# same key presses (bare_window, built beside the window tests; BARE_WINDOW
# names another), repainting two small places at the game's rate of timer
# events as the game repaints its moving pictures: the game's playing CPU
# and wake-ups are printed with their ratios to that window's, like with
# like. The bare window drawing no frames at all is printed too, as the
# toolkit's cost at rest under the keys, with no ratio: it draws nothing
# the game draws. The floor of drawing on X is measured too: a plain
# Xlib window putting two small images at the game's rate of timer events
# under the same keys (xlib_floor, built with the benchmarks; XLIB_FLOOR
# names another); the game's CPU and wake-ups per timer event are printed
# beside the bare window's and the floor's as ratios, each with and without
# the X server's own CPU in that time; so is the toolkit's floor, the bare
# window putting its two places straight into its backing store and
# flushing it as the game's window does (bare_window --flush). The game
# records what it plays (--record), and the simulator beside it (zorbin-sim)
# replays the recording to count the timer events of the game in the
# measured time: the wake-ups per timer event.
#
# Each state is measured over 20 s unless told otherwise. "Playing" begins
# with F2 and a key press; the player then stands at his start place while
# the lift and the creatures go their ways. He loses a life or two on the
# way: the death sequences count as play, and a key press every second
# starts the game again after each respawn's banner.
#
# Exits 1 when a figure misses its target: first frame within 300 ms; idle
# under 0.5 % of a core and at most one wake-up a second; playing under
# 0.5 % of a core and at most 3 wake-ups per timer event; peak memory under
# 60 MB.
set -u

game=$1
build=$(dirname "$game")
bare=${BARE_WINDOW:-$build/tests/window/bare_window}
floor=${XLIB_FLOOR:-$build/bench/xlib_floor}
sim=$build/zorbin-sim
idle_seconds=${2:-20}
play_seconds=${3:-20}
launches=3

# An X server of its own, and everything started stopped at the exit, as in
# the end-to-end tests.
# shellcheck source-path=SCRIPTDIR source=../tests/e2e/common.sh
. "$(dirname "${BASH_SOURCE[0]}")/../tests/e2e/common.sh"
fail() {
  echo "window harness: $*" >&2
  exit 2
}
e2e_start_x

# launch [ARGS...]: starts the game and waits for its first frame; sets
# game_pid, first_frame and launched (ns).
launch() {
  : >"$work/game.log"
  launched=$(date +%s%N)
  ZORBIN_REPORT_FIRST_FRAME=1 "$game" "$@" 2>"$work/game.log" &
  game_pid=$!
  first_frame=
  for _ in $(seq 200); do
    first_frame=$(sed -n 's/^first-frame-ms \(-\?[0-9]\+\)$/\1/p' "$work/game.log")
    [ -n "$first_frame" ] && return 0
    kill -0 "$game_pid" 2>/dev/null || fail "the program ended: $(tail -3 "$work/game.log")"
    sleep 0.05
  done
  fail "no first frame reported within 10 s"
}

stop() {
  kill "$game_pid" 2>/dev/null
  wait "$game_pid" 2>/dev/null
  game_pid=
}

# CPU time of a process in nanoseconds: the scheduler's count for each of its
# threads, exact where the clock ticks of /proc/PID/stat (10 ms each) would
# give a figure of 0.4 % over 20 s to a quarter of its size.
cpu_ns_of() {
  cat "/proc/$1/task/"*/schedstat 2>/dev/null | awk '{ n += $1 } END { printf "%.0f\n", n }'
}
cpu_ns() { cpu_ns_of "$game_pid"; }
# Context switches of every thread, or of the main thread only.
switches() {
  cat "/proc/$game_pid/task/"*/status 2>/dev/null |
    awk '/^(non)?voluntary_ctxt_switches/ { n += $2 } END { print n + 0 }'
}
main_switches() {
  awk '/^(non)?voluntary_ctxt_switches/ { n += $2 } END { print n + 0 }' "/proc/$game_pid/status"
}

# The X server's.
x_ns() { cpu_ns_of "$xvfb_pid"; }
# measure SECONDS: sets cpu and xcpu (% of a core, the program's and the X
# server's), wakeups and main_wakeups (a second) and seconds (as measured)
# over that time.
measure() {
  local t0 c0 s0 m0 x0 t1 c1 s1 m1 x1
  t0=$(date +%s%N)
  x0=$(x_ns)
  c0=$(cpu_ns)
  s0=$(switches)
  m0=$(main_switches)
  sleep "$1"
  t1=$(date +%s%N)
  c1=$(cpu_ns)
  s1=$(switches)
  m1=$(main_switches)
  x1=$(x_ns)
  kill -0 "$game_pid" 2>/dev/null || fail "the program ended while it was measured"
  from_ms=$(((t0 - launched) / 1000000))
  to_ms=$(((t1 - launched) / 1000000))
  read -r cpu wakeups main_wakeups seconds xcpu < <(awk -v c="$((c1 - c0))" \
    -v s="$((s1 - s0))" -v m="$((m1 - m0))" -v ns="$((t1 - t0))" -v x="$((x1 - x0))" 'BEGIN {
      secs = ns / 1e9
      printf "%.3f %.2f %.2f %.1f %.3f\n", 100 * c / 1e9 / secs, s / secs, m / secs, secs,
        100 * x / 1e9 / secs }')
}

# play: F2, and a key at the banner starts the game; then Up every second
# (Up does nothing at the start place: no ladder there) while it is measured.
play() {
  local window presser
  window=$(xdotool search --onlyvisible --pid "$game_pid" --name "$1" | head -1)
  [ -n "$window" ] || fail "cannot find the window"
  xdotool windowfocus --sync "$window" || fail "cannot give the window the keyboard"
  xdotool key F2
  sleep 0.5
  xdotool key Up
  sleep 1
  (while :; do
    xdotool key Up
    sleep 1
  done) &
  presser=$!
  measure "$play_seconds"
  kill "$presser"
  wait "$presser" 2>/dev/null
}

worst_frame=0
frames=()
for ((k = 1; k <= launches; k++)); do
  if [ "$k" -lt "$launches" ]; then launch; else launch --record "$work/play.zs"; fi
  frames+=("$first_frame")
  [ "$first_frame" -gt "$worst_frame" ] && worst_frame=$first_frame
  [ "$k" -lt "$launches" ] && stop
done

# The last launch idles at the title screen...
sleep 1
measure "$idle_seconds"
idle=("$cpu" "$wakeups" "$main_wakeups" "$seconds")
threads=$(find "/proc/$game_pid/task" -mindepth 1 -maxdepth 1 | wc -l)

# ... then plays section 1.
play '^Zorbin Remake$'
play=("$cpu" "$wakeups" "$main_wakeups" "$seconds" "$xcpu")
played=("$from_ms" "$to_ms")
hwm_kb=$(awk '/^VmHWM/ { print $2 }' "/proc/$game_pid/status")
stop

# The timer events of the game in the measured time, from its recording.
events=$("$sim" "$work/play.zs" | awk -v from="${played[0]}" -v to="${played[1]}" '
  /"event":"Tmr[2-5]_Timer"/ { t = $0; sub(/^[{]"t":/, "", t); t += 0; if (t >= from && t < to) n++ }
  END { print n + 0 }')

# bare_run [ARGS...]: the bare window under the same keys; sets bare_idle
# and bare_play.
bare_run() {
  "$bare" "$@" 2>"$work/bare.log" &
  game_pid=$!
  launched=$(date +%s%N)
  timeout 20 xdotool search --sync --onlyvisible --pid "$game_pid" --name '^Bare window$' >/dev/null ||
    fail "the bare window did not appear"
  sleep 1
  measure "$idle_seconds"
  bare_idle=("$cpu" "$wakeups")
  play '^Bare window$'
  bare_play=("$cpu" "$wakeups" "$seconds" "$xcpu")
  stop
}

# floor_run MS: the Xlib floor putting its two images every MS milliseconds
# under the same keys; sets floor_play.
floor_run() {
  "$floor" --repaint "$1" 2>"$work/floor.log" &
  game_pid=$!
  launched=$(date +%s%N)
  timeout 20 xdotool search --sync --onlyvisible --pid "$game_pid" --name '^Xlib floor$' >/dev/null ||
    fail "the Xlib floor's window did not appear"
  sleep 2.5
  play '^Xlib floor$'
  floor_play=("$cpu" "$wakeups" "$seconds" "$xcpu")
  stop
}

# The bare window under the same keys; then repainting two small places at
# the game's rate of timer events, the toolkit's own cost of those frames;
# then putting them straight into its backing store, the toolkit's floor.
bare_idle=(- -)
bare_play=(- - - -)
frames_play=(- - - -)
flush_play=(- - - -)
floor_play=(- - - -)
every_ms=-
if [ -x "$bare" ]; then
  bare_run
  if [ "$events" -gt 0 ]; then
    every_ms=$(awk -v s="${play[3]}" -v n="$events" 'BEGIN { printf "%d", 1000 * s / n }')
    saved_idle=("${bare_idle[@]}")
    saved_play=("${bare_play[@]}")
    bare_run --repaint "$every_ms"
    frames_play=("${bare_play[@]}")
    bare_run --flush "$every_ms"
    flush_play=("${bare_play[@]}")
    bare_idle=("${saved_idle[@]}")
    bare_play=("${saved_play[@]}")
  fi
fi
if [ -x "$floor" ] && [ "$events" -gt 0 ]; then
  [ "$every_ms" = - ] && every_ms=$(awk -v s="${play[3]}" -v n="$events" 'BEGIN { printf "%d", 1000 * s / n }')
  floor_run "$every_ms"
fi

# ratio A B: A / B to two places, or "-" where B is nothing or zero.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b == "-" || b + 0 == 0) print "-"; else printf "%.2f", a / b }'; }
# Microseconds of CPU per timer event: the game's over its own events, a
# baseline's over one frame every every_ms; "+x" with the X server's counted in.
us_game() { awk -v c="$1" -v s="${play[3]}" -v n="$events" 'BEGIN { if (n == 0) print "-"; else printf "%.0f", c / 100 * s * 1e6 / n }'; }
us_base() { awk -v c="$1" -v ms="$every_ms" 'BEGIN { if (c == "-" || ms == "-") print "-"; else printf "%.0f", c / 100 * ms * 1000 }'; }
sum() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "-" || b == "-") print "-"; else print a + b }'; }
g_us=$(us_game "${play[0]}")
g_usx=$(us_game "$(sum "${play[0]}" "${play[4]}")")
q_us=$(us_base "${frames_play[0]}")
q_usx=$(us_base "$(sum "${frames_play[0]}" "${frames_play[3]}")")
b_us=$(us_base "${flush_play[0]}")
b_usx=$(us_base "$(sum "${flush_play[0]}" "${flush_play[3]}")")
f_us=$(us_base "${floor_play[0]}")
f_usx=$(us_base "$(sum "${floor_play[0]}" "${floor_play[3]}")")
f_wake=$(awk -v w="${floor_play[1]}" -v ms="$every_ms" 'BEGIN { if (w == "-" || ms == "-") print "-"; else printf "%.2f", w * ms / 1000 }')
q_wake=$(awk -v w="${frames_play[1]}" -v ms="$every_ms" 'BEGIN { if (w == "-" || ms == "-") print "-"; else printf "%.2f", w * ms / 1000 }')
per_event=$(awk -v w="${play[1]}" -v s="${play[3]}" -v n="$events" 'BEGIN { if (n == 0) print "-"; else printf "%.2f", w * s / n }')

# verdict CONDITION: "ok" when the awk condition holds, else "MISSED".
verdict() { if awk "BEGIN { exit !($1) }"; then echo ok; else echo MISSED; fi; }
v_frame=$(verdict "$worst_frame >= 0 && $worst_frame <= 300")
v_idle=$(verdict "${idle[0]} < 0.5")
v_wake=$(verdict "${idle[1]} <= 1")
v_play=$(verdict "${play[0]} < 0.5")
v_per_event=$(verdict "\"$per_event\" != \"-\" && $per_event <= 3")
v_mem=$(verdict "$hwm_kb * 1024 < 60 * 1000 * 1000")
missed=0
[ "$v_frame$v_idle$v_wake$v_play$v_per_event$v_mem" = okokokokokok ] || missed=1

echo "window: first frame ${frames[*]} ms over $launches launches, worst $worst_frame ms (target <= 300): $v_frame"
echo "window: idle at the title over ${idle[3]} s: CPU ${idle[0]} % of a core (target < 0.5): $v_idle"
echo "window: idle wake-ups ${idle[1]} a second, all $threads threads; main thread ${idle[2]} (target <= 1): $v_wake"
echo "window: playing section 1 over ${play[3]} s: CPU ${play[0]} % of a core (target < 0.5): $v_play; a bare Qt window with the game's menu repainting two small places every $every_ms ms (the game's rate of timer events) under the same keys: ${frames_play[0]} %, the game's ratio to it $(ratio "${play[0]}" "${frames_play[0]}")"
echo "window: playing wake-ups ${play[1]} a second, all threads; main thread ${play[2]}; the repainting bare window's ${frames_play[1]} a second, the game's ratio to it $(ratio "${play[1]}" "${frames_play[1]}")"
echo "window: $events timer events of the game in that time: $per_event wake-ups per timer event (target <= 3): $v_per_event"
echo "window: a bare Qt window that draws no frames, only its menu under the same keys: idle CPU ${bare_idle[0]} % of a core, ${bare_idle[1]} wake-ups a second; under the keys CPU ${bare_play[0]} %, ${bare_play[1]} wake-ups a second (the toolkit at rest, not a game's frames)"
echo "window: Xlib floor putting two small images at the game's rate: CPU ${floor_play[0]} % of a core, X server ${floor_play[3]} %; ${floor_play[1]} wake-ups a second"
echo "window: CPU per timer event: game $g_us us, bare Qt window $q_us us, Xlib floor $f_us us; ratio to the bare window $(ratio "$g_us" "$q_us"), to the floor $(ratio "$g_us" "$f_us")"
echo "window: CPU per timer event with the X server's: game $g_usx us, bare Qt window $q_usx us, Xlib floor $f_usx us; ratio to the bare window $(ratio "$g_usx" "$q_usx"), to the floor $(ratio "$g_usx" "$f_usx")"
echo "window: bare Qt window putting two small places straight into its backing store at that rate: $b_us us per timer event, $b_usx us with the X server's; the game's ratio to it $(ratio "$g_us" "$b_us"), $(ratio "$g_usx" "$b_usx") with the X server's; its own to the Xlib floor $(ratio "$b_us" "$f_us"), $(ratio "$b_usx" "$f_usx")"
echo "window: wake-ups per timer event: game $per_event, bare Qt window $q_wake, Xlib floor $f_wake; ratio to the bare window $(ratio "$per_event" "$q_wake"), to the floor $(ratio "$per_event" "$f_wake")"
echo "window: X server while the game plays: CPU ${play[4]} % of a core"
echo "window: peak memory (VmHWM) $((hwm_kb / 1024)) MiB = $((hwm_kb * 1024 / 1000000)) MB (target < 60 MB): $v_mem"
exit "$missed"
