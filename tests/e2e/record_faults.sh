#!/usr/bin/env bash
# Recording into what is not a plain file, in the real program in an X
# server of its own (Xvfb):
#
#   - a FIFO whose reader has stopped (it holds the FIFO open and never
#     reads; the pipe is full): the window opens and the game plays; within
#     seconds the title says "recording failed: the reader stopped", and so
#     does standard error, the name's escape bytes escaped; SIGTERM, SIGHUP,
#     SIGINT and SIGQUIT each end the program at once, with status 1;
#   - a pipe through /dev/stdout, and through /dev/fd/3 with --force: the
#     recording arrives whole, with its expect lines, and replays;
#   - a symbolic link to a regular file, as /dev/stdout is when standard
#     output is a file, is refused even with --force: the link and the file
#     stay as they were;
#   - a disk that fails the recording's fsync at its end (FAIL-FSYNC, loaded
#     into the program) is a failed write: said, and status 1.
#
#   record_faults.sh ZORBIN-REMAKE X11-CLOSE E2E-LOOK ZORBIN-SIM FAIL-FSYNC
set -u

game=$1
closer=$2
looker=$3
sim=$4
fail_fsync=$5
# shellcheck source-path=SCRIPTDIR source=common.sh
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"


# wait_title WANT: the window's title reads WANT within 30 seconds.
wait_title() {
  local title=
  for _ in $(seq 300); do
    title=$(xdotool getwindowname "$window" 2>/dev/null)
    [ "$title" = "$1" ] && return 0
    sleep 0.1
  done
  echo "$title"
  return 1
}

e2e_start_x

# --- A FIFO whose reader has stopped ---
fifo=$work/$'stopped\e]0;PWNED\a.fifo'
shown="$work/stopped\\x1b]0;PWNED\\x07.fifo"
mkfifo "$fifo"
exec 3<>"$fifo"
# What the reader never took fills the pipe.
dd if=/dev/zero of="$fifo" bs=4096 count=1024 oflag=nonblock 2>/dev/null

e2e_start_game "$game" --record "$fifo"
xdotool windowfocus --sync "$window" || fail "cannot give the window the keyboard"
xdotool key F2
until_seen 50 stands_at 7500 6315 || fail "the game does not play while its recording's reader has stopped"
title=$(wait_title "Zorbin Remake - recording failed: the reader stopped") ||
  fail "a recording whose reader stopped shows the title '$title'"
grep -qF "cannot write the recording into '$shown': the reader stopped" "$work/game.log" ||
  fail "the stopped reader is not on standard error: $(tail -2 "$work/game.log" | od -c | head -5)"
grep -q $'\e' "$work/game.log" && fail "an escape byte of the recording's name reached standard error"
xdotool key Left
sleep 0.2
kill -0 "$game_pid" 2>/dev/null || fail "the game whose reader stopped ended by itself: $(tail -3 "$work/game.log")"
kill -TERM "$game_pid"
e2e_wait_exit "SIGTERM, the recording's reader stopped" 1

# Each end signal ends it at once, also while the writer still waits for
# the reader.
for sig in HUP INT QUIT; do
  e2e_start_game "$game" --record "$fifo"
  kill -"$sig" "$game_pid"
  e2e_wait_exit "SIG$sig, the recording's reader stopped" 1
  grep -qF "cannot write the recording into '$shown': the reader stopped" "$work/game.log" ||
    fail "after SIG$sig standard error does not say the reader stopped: $(tail -2 "$work/game.log")"
done
exec 3<&-

# --- A pipe through /dev/stdout, and through /dev/fd/3 with --force ---
expects=
for way in stdout fd; do
  piped=$work/piped-$way.zs
  # shellcheck disable=SC2016  # the inner shell expands its own arguments
  if [ "$way" = stdout ]; then
    e2e_start_game bash -c 'set -o pipefail; "$0" --record /dev/stdout | cat >"$1"' "$game" "$piped"
  else
    e2e_start_game bash -c 'set -o pipefail; "$0" --record /dev/fd/3 --force 3>&1 >/dev/null | cat >"$1"' \
      "$game" "$piped"
  fi
  xdotool windowfocus --sync "$window" || fail "cannot give the window the keyboard"
  xdotool key F2
  until_seen 50 stands_at 7500 6315 || fail "F2 did not start the game recorded through /dev/$way"
  xdotool key Left
  sleep 0.3
  e2e_close_game "$closer"
  [[ $(head -1 "$piped") == "# zorbin-remake "* ]] ||
    fail "the recording through /dev/$way does not begin with its build line: '$(head -1 "$piped")'"
  read -r first _ <<<"$(sed -n 2p "$piped")"
  [ "$first" = seed ] || fail "the recording through /dev/$way has '$(sed -n 2p "$piped")' after its build line"
  n=$(grep -c '^expect ' "$piped")
  if [ "$n" -eq 0 ] || [ "${expects:-$n}" -ne "$n" ]; then
    fail "the recording through /dev/$way has $n expect lines"
  fi
  expects=$n
  "$sim" --no-trace "$piped" 2>"$work/sim.err"
  status=$?
  [ "$status" -eq 0 ] || fail "the recording through /dev/$way replays with status $status: $(head -3 "$work/sim.err")"
done

# --- A link to a regular file, as /dev/stdout is when output goes to a file ---
echo "keep me" >"$work/kept.zs"
ln -s /proc/self/fd/1 "$work/stdout"
timeout 20 "$game" --record "$work/stdout" --force >>"$work/kept.zs" 2>"$work/err"
status=$?
[ "$status" -eq 2 ] || fail "--record --force through a link to a regular file exits with status $status"
want="zorbin-remake: cannot record into '$work/stdout': a symbolic link to a regular file (a link is followed only to a FIFO, a pipe or a terminal)"
[ "$(cat "$work/err")" = "$want" ] || fail "--record --force through a link to a regular file says '$(cat "$work/err")'"
[ -L "$work/stdout" ] || fail "--record --force replaced the link"
[ "$(cat "$work/kept.zs")" = "keep me" ] || fail "--record --force through a link changed the file"

# --- The end of the recording not kept by the disk ---
synced=$work/synced.zs
# An address sanitizer's runtime otherwise insists on being loaded first.
e2e_start_game env LD_PRELOAD="$fail_fsync" ZORBIN_FAIL_FSYNC="$synced" \
  ASAN_OPTIONS="${ASAN_OPTIONS:-}:verify_asan_link_order=0" "$game" --record "$synced"
xdotool windowfocus --sync "$window" || fail "cannot give the window the keyboard"
xdotool key F2
until_seen 50 stands_at 7500 6315 || fail "F2 did not start the game whose disk fails at the end"
"$closer" "$window" || fail "could not ask the window to close"
e2e_wait_exit "closing a game whose recording's fsync fails" 1
grep -qF "cannot write the recording into '$synced': Input/output error (flushing it to the disk)" "$work/game.log" ||
  fail "the failed fsync is not on standard error: $(tail -2 "$work/game.log")"

echo "e2e: a stopped reader said in the title and on standard error, every end signal ending the program at once; pipes through /dev/stdout and /dev/fd/3 recorded whole ($expects expect lines); a link to a file refused; a failed fsync at the end said"
