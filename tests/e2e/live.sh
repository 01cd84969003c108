#!/usr/bin/env bash
# The window playing for the score table: the real zorbin-scores on
# loopback (SQLite in a folder of the test's own) and the real program with
# --live in an X server of its own (Xvfb):
#
#   - --live URL --name NAME: the name's key is made in the user's config
#     (mode 0600), a live seed asked for before the game, and the game is
#     played on it (the recording kept in the data folder begins with that
#     seed); played to game over with the arrow keys, it is sent, the
#     answer box shows, and the table lists it on the live table with the
#     score, section and length that zorbin-sim --verify gives for the
#     recording the server hands back, which is byte for byte the one kept;
#   - --live URL alone (the one name kept), the server stopped after the
#     seed: the game, stopped by File > Stop, is not listed; the program
#     says why and where its recording is kept, and the command it gives
#     lists it on the live table once the server is back;
#   - a server that takes the game and never answers: the window plays on
#     meanwhile, ends at once when closed and says the game may not be
#     listed;
#   - plain http:// to another machine, and a server that is not there,
#     are refused before any window opens.
#
#   live.sh ZORBIN-REMAKE X11-CLOSE ZORBIN-SCORES ZORBIN-SIM
set -u

game=$1
closer=$2
scores=$3
sim=$4
# shellcheck source-path=SCRIPTDIR source=common.sh
. "$(dirname "${BASH_SOURCE[0]}")/common.sh"
for tool in curl jq; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (./dev test installs it)"
done

NAME="Ann Lee"
server_pid=
# shellcheck disable=SC2317  # run by the trap
stop_all() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
  e2e_cleanup
}
trap stop_all EXIT

# start_server [ADDRESS]: zorbin-scores on loopback; sets url.
start_server() {
  "$scores" --listen "${1:-127.0.0.1:0}" --data "$work/table" --rate 0 \
    >"$work/server.out" 2>>"$work/server.log" &
  server_pid=$!
  until_true 300 grep -q '^listening on ' "$work/server.out" ||
    fail "zorbin-scores did not start: $(tail -3 "$work/server.log")"
  url=$(sed -n 's/^listening on //p' "$work/server.out")
}
stop_server() {
  kill "$server_pid"
  wait "$server_pid"
  server_pid=
}
api() { curl -sS --max-time 60 "${url}api/$1"; }

said() { grep -q -- "$1" "$work/game.log"; }

# live_start ARGS...: the program with --live, as e2e_start_game starts it
# (game_pid, window, its geometry and top), its window waited for past the
# request for a seed however long a busy machine takes, and what the
# program said shown when none comes.
live_start() {
  "$game" --live "$@" 2>"$work/game.log" &
  game_pid=$!
  local k
  for ((k = 0; k < 1200; k++)); do
    window=$(xdotool search --onlyvisible --name '^Zorbin Remake$' 2>/dev/null | head -1)
    [ -n "$window" ] && break
    kill -0 "$game_pid" 2>/dev/null || fail "the program ended before its window showed: $(cat "$work/game.log")"
    sleep 0.1
  done
  [ -n "$window" ] || fail "no window titled \"Zorbin Remake\" appeared: $(cat "$work/game.log")"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  [ "$WIDTH" -eq 650 ] && [ "$HEIGHT" -gt 505 ] || fail "the window is ${WIDTH}x${HEIGHT}"
  top=$((HEIGHT - 505))
  shot="$work/shot.rgb"
}
kept() { find "$XDG_DATA_HOME/zorbin-remake/games" -name '*.zs' 2>/dev/null | sort; }
answer_box() { xdotool search --onlyvisible --name '^Score table$' >/dev/null 2>&1; }
title_shown() { [ "$(count red 500 421 34 17)" -eq 0 ]; }

e2e_start_x
start_server

# --- Refused before any window: a key is never sent in plain text away ---
"$game" --live http://scores.example/ --name "$NAME" >"$work/out" 2>"$work/err"
status=$?
[ "$status" -eq 2 ] || fail "--live to plain http of another machine: status $status, not 2"
grep -q "plain http:// goes only to this machine" "$work/err" || fail "it said: $(cat "$work/err")"
[ ! -e "$XDG_CONFIG_HOME/zorbin-scores/keys" ] || fail "a key was made for a server refused"
"$game" --live "http://127.0.0.1:9/" --name "$NAME" >"$work/out" 2>"$work/err"
status=$?
[ "$status" -eq 1 ] || fail "--live to a server that is not there: status $status, not 1"
grep -q "no live seed from http://127.0.0.1:9/: the server cannot be reached" "$work/err" ||
  fail "it said: $(cat "$work/err")"

# --- A live game played to game over, listed ---
echo "e2e: a live game played to game over"
live_start "$url" --name "$NAME"
keys=$XDG_CONFIG_HOME/zorbin-scores/keys
[ "$(stat -c %a "$keys")" = 600 ] || fail "the key file is not the owner's alone"
grep -q "^$NAME	[0-9a-f]\{48\}$" "$keys" || fail "no key kept for $NAME"
said "as $NAME, on the live seed" || fail "no live seed said: $(cat "$work/game.log")"
seed=$(sed -n 's/.*on the live seed \([0-9]*\).*/\1/p' "$work/game.log")
xdotool windowfocus --sync "$window" || fail "cannot give the window the keyboard"
xdotool key F2
until_seen 300 player_drawn || fail "F2 did not start the game"
# The player walks into the lift's shaft until no life is left: each death
# waits for a key, so the keys go on until the program says it sent the
# game, however long a busy machine takes. Four minutes is far past it.
deadline=$((SECONDS + 240))
until said "sending the game" || [ "$SECONDS" -ge "$deadline" ]; do
  xdotool key --delay 100 Right Right Right
done
said "sending the game" || fail "no game over within four minutes: $(tail -3 "$work/game.log")"
until_true 600 said "the game is listed" || fail "the game was not listed: $(tail -3 "$work/game.log")"
line=$(grep "the game is listed" "$work/game.log")
[[ $line == *"listed: on the live table at place 1: "* ]] || fail "not first on the live table: $line"
until_true 300 answer_box || fail "no box titled \"Score table\" showed the answer"
id=${line##*scores?at=}

mapfile -t games < <(kept)
[ "${#games[@]}" -eq 1 ] || fail "not one game kept: ${games[*]}"
[ "$(grep -m1 '^seed ' "${games[0]}")" = "seed $seed" ] || fail "the game was not played on the live seed $seed"
entry=$(api "games/$id") || fail "GET /api/games/$id failed"
[ "$(jq -r .table <<<"$entry")" = live ] || fail "the entry is not on the live table: $entry"
[ "$(jq -r .name <<<"$entry")" = "$NAME" ] || fail "the entry is not $NAME's: $entry"
[ "$(jq -r .ended <<<"$entry")" = "game over" ] || fail "the game listed did not end in game over: $entry"
api "games/$id/recording" >"$work/listed.zs" || fail "the listed recording cannot be downloaded"
cmp -s "$work/listed.zs" "${games[0]}" || fail "the listed recording is not the one kept"
proved=$("$sim" --verify "$work/listed.zs") || fail "zorbin-sim --verify refuses the listed recording"
for f in score section; do
  [ "$(jq ".games[0].$f" <<<"$proved")" = "$(jq ".$f" <<<"$entry")" ] ||
    fail "the listed $f differs from the proved one: $entry, $proved"
done
[ "$(jq '.games[0].end_ms - .games[0].start_ms' <<<"$proved")" = "$(jq .game_ms <<<"$entry")" ] ||
  fail "the listed length differs from the proved one: $entry, $proved"
listed=$(api "scores?table=live") || fail "GET /api/scores failed"
[ "$(jq -c "[.entries[] | {id, name, score}]" <<<"$listed")" = \
  "$(jq -c "[{id, name, score}]" <<<"$entry")" ] || fail "the live table lists: $listed"
grep -q -F "$(cut -f2 "$keys")" "$work/game.log" "$work/server.log" && fail "the key was written out"
e2e_close_game "$closer"

# --- The server gone after the seed: the game kept, and how to send it ---
echo "e2e: the server gone after the seed"
live_start "$url"
said "as $NAME, on the live seed" || fail "the one name kept was not taken: $(cat "$work/game.log")"
seed=$(sed -n 's/.*on the live seed \([0-9]*\).*/\1/p' "$work/game.log")
port=${url##*:}
port=${port%/}
stop_server
xdotool windowfocus --sync "$window" || fail "cannot give the window the keyboard"
xdotool key F2
until_seen 300 player_drawn || fail "F2 did not start the second game"
e2e_menu t
until_true 600 said "the game is not listed" || fail "no word of the game not sent: $(tail -3 "$work/game.log")"
line=$(grep "the game is not listed" "$work/game.log")
[[ $line == *"the server cannot be reached"* ]] || fail "the reason is not said: $line"
until_true 300 answer_box || fail "no box titled \"Score table\" said so"
kept_file=$(sed -n 's/.*its recording is kept in \(.*\) (send it again with: .*/\1/p' <<<"$line")
[ -f "$kept_file" ] || fail "the recording is not where it is said to be kept: $line"
[[ $kept_file == "$XDG_DATA_HOME/zorbin-remake/games/"* ]] || fail "it is kept outside the data folder: $kept_file"
[ "$(grep -m1 '^seed ' "$kept_file")" = "seed $seed" ] || fail "the kept game is not on its live seed"
"$sim" --verify "$kept_file" >/dev/null || fail "the kept recording does not verify"
e2e_close_game "$closer"

# The command it gives sends it, once the server is back.
start_server "127.0.0.1:$port"
command=${line##*send it again with: }
command=${command%)}
eval "\"\$scores\" ${command#zorbin-scores }" >"$work/sent.json" 2>"$work/sent.err" ||
  fail "the command given did not send it: $command: $(cat "$work/sent.err")"
[ "$(jq -r .table "$work/sent.json")" = live ] || fail "sent later, it is not on the live table: $(cat "$work/sent.json")"

# --- A server that takes the game and never answers: the window plays on
# while it is being sent, and ends at once when closed ---
echo "e2e: a server that never answers"
live_start "$url"
said "on the live seed" || fail "no live seed for the third game: $(cat "$work/game.log")"
stop_server
/usr/bin/python3 -c '
import socket, sys, time
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", int(sys.argv[1])))
s.listen(8)
open(sys.argv[2], "w").write("ready")
held = []
while True:
    c, _ = s.accept()
    held.append(c)
' "$port" "$work/silent" 2>>"$work/server.log" &
server_pid=$!
until_true 300 test -s "$work/silent" || fail "no silent server on port $port"
xdotool windowfocus --sync "$window" || fail "cannot give the window the keyboard"
xdotool key F2
until_seen 300 player_drawn || fail "F2 did not start the third game"
e2e_menu t
until_true 600 said "sending the game" || fail "the stopped game was not sent: $(tail -3 "$work/game.log")"
until_seen 300 title_shown || fail "File > Stop did not show the title"
xdotool key F2
until_seen 300 player_drawn || fail "the window did not start a game while the last one was being sent"
e2e_close_game "$closer"
said "the program ended before the table answered, so the game may not be listed" ||
  fail "no word of the game given up: $(tail -3 "$work/game.log")"
echo "e2e: the window's games listed on the live table, and kept when the server was gone"
