#!/usr/bin/env bash
# Measures the real program in an X server of its own (Xvfb): how soon its
# first frame is up, and what it costs while it idles at the title screen —
# CPU time, wake-ups (context switches of all its threads) and peak memory.
#
#   window_harness.sh ZORBIN-REMAKE [IDLE-SECONDS]
#
# Exits 1 when a figure misses its target: first frame within 300 ms, idle
# under 0.5 % of a core and at most one wake-up a second.
set -u

game=$1
idle_seconds=${2:-10}
launches=3

fail() {
  echo "window harness: $*" >&2
  exit 2
}

command -v Xvfb >/dev/null || fail "Xvfb is not installed (./dev bench installs it)"

work=$(mktemp -d)
xvfb_pid=
game_pid=
# shellcheck disable=SC2317  # run by the trap
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start"
  sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not report its display"
DISPLAY=":$(head -1 "$work/display")"
export DISPLAY
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM

# launch: starts the game and waits for its first frame; sets game_pid and
# first_frame.
launch() {
  : >"$work/game.log"
  ZORBIN_REPORT_FIRST_FRAME=1 "$game" 2>"$work/game.log" &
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

# CPU ticks (user + system) of the whole process.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$game_pid/stat"; }
# Context switches of every thread, or of the main thread only.
switches() {
  cat "/proc/$game_pid/task/"*/status 2>/dev/null |
    awk '/^(non)?voluntary_ctxt_switches/ { n += $2 } END { print n + 0 }'
}
main_switches() {
  awk '/^(non)?voluntary_ctxt_switches/ { n += $2 } END { print n + 0 }' "/proc/$game_pid/status"
}

worst_frame=0
frames=()
for ((k = 1; k <= launches; k++)); do
  launch
  frames+=("$first_frame")
  [ "$first_frame" -gt "$worst_frame" ] && worst_frame=$first_frame
  [ "$k" -lt "$launches" ] && stop
done

# The last launch idles at the title screen.
sleep 1
t0=$(date +%s%N)
c0=$(cpu_ticks)
s0=$(switches)
m0=$(main_switches)
sleep "$idle_seconds"
t1=$(date +%s%N)
c1=$(cpu_ticks)
s1=$(switches)
m1=$(main_switches)
hwm_kb=$(awk '/^VmHWM/ { print $2 }' "/proc/$game_pid/status")
threads=$(find "/proc/$game_pid/task" -mindepth 1 -maxdepth 1 | wc -l)
stop

hz=$(getconf CLK_TCK)
read -r cpu wakeups main_wakeups seconds < <(awk -v c="$((c1 - c0))" -v hz="$hz" \
  -v s="$((s1 - s0))" -v m="$((m1 - m0))" -v ns="$((t1 - t0))" 'BEGIN {
    secs = ns / 1e9
    printf "%.2f %.2f %.2f %.1f\n", 100 * c / hz / secs, s / secs, m / secs, secs }')

# verdict CONDITION: "ok" when the awk condition holds, else "MISSED".
verdict() { if awk "BEGIN { exit !($1) }"; then echo ok; else echo MISSED; fi; }
v_frame=$(verdict "$worst_frame >= 0 && $worst_frame <= 300")
v_cpu=$(verdict "$cpu < 0.5")
v_wake=$(verdict "$wakeups <= 1")
missed=0
[ "$v_frame$v_cpu$v_wake" = "okokok" ] || missed=1

echo "window: first frame ${frames[*]} ms over $launches launches, worst $worst_frame ms (target <= 300): $v_frame"
echo "window: idle at the title over ${seconds} s: CPU $cpu % of a core (target < 0.5): $v_cpu"
echo "window: wake-ups $wakeups a second, all $threads threads; main thread $main_wakeups (target <= 1): $v_wake"
echo "window: peak memory (VmHWM) $((hwm_kb / 1024)) MiB"
exit "$missed"
