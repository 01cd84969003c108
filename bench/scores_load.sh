#!/usr/bin/env bash
# The score server's load figures, on loopback, bounded in count and time:
#
#   bench/scores_load.sh BUILD_DIR [sqlite|postgresql]
#
# 1. 2,000 submissions of real one-hour recordings from 50 concurrent
#    clients (scores_post_load): submissions a second, p50/p99, and that
#    every one was verified and is in the table once.
# 2. GET /api/scores with a million entries in the table (wrk, 32
#    connections, 10 s): requests a second, p50/p99.
# 3. 512 connections that never finish their headers: how long a normal
#    request then takes.
# 4. SIGKILL during a submission load: every 201 entry there after restart.
#
# postgresql runs the same inside pg_virtualenv (a throwaway cluster).
set -euo pipefail

BUILD=$(cd "${1:?usage: scores_load.sh BUILD_DIR [sqlite|postgresql]}" && pwd)
DB=${2:-sqlite}
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
SCORES=$BUILD/zorbin-scores
SUBMISSIONS=${ZORBIN_BENCH_SUBMISSIONS:-2000}
ENTRIES=${ZORBIN_BENCH_ENTRIES:-1000000}

if [ "$DB" = postgresql ] && [ -z "${PGHOST:-}" ]; then
  exec pg_virtualenv "${BASH_SOURCE[0]}" "$BUILD" postgresql
fi
for tool in wrk python3 curl; do
  command -v $tool >/dev/null || { echo "scores_load: $tool is missing" >&2; exit 1; }
done

WORK=$(mktemp -d)
SERVER_PID=
cleanup() {
  [ -n "$SERVER_PID" ] && kill "$SERVER_PID" 2>/dev/null && wait "$SERVER_PID" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

DATABASE_ARGS=()
if [ "$DB" = postgresql ]; then
  psql -q -c "CREATE DATABASE zorbin_bench" >/dev/null
  DATABASE_ARGS=(--database postgresql:///zorbin_bench)
fi

# start_server: a server on a free port; sets PORT and SERVER_PID.
start_server() {
  "$SCORES" --listen 127.0.0.1:0 --data "$WORK/data" "${DATABASE_ARGS[@]}" --rate 0 --quiet \
    "$@" >"$WORK/out" 2>>"$WORK/server.log" &
  SERVER_PID=$!
  for _ in $(seq 1 600); do
    [ -s "$WORK/out" ] && break
    sleep 0.05
  done
  PORT=$(sed -n 's|^listening on http://127.0.0.1:\([0-9]*\)/$|\1|p' "$WORK/out")
  [ -n "$PORT" ] || { echo "scores_load: the server did not start" >&2; cat "$WORK/server.log" >&2; exit 1; }
  : >"$WORK/out"
}
stop_server() {
  kill "${1:-TERM}" "$SERVER_PID" 2>/dev/null || true
  wait "$SERVER_PID" 2>/dev/null || true
  SERVER_PID=
}
# listed TABLE: how many entries the table lists, page by page.
listed() {
  python3 - "$PORT" "$1" <<'PY'
import json, sys, urllib.request
port, table = sys.argv[1], sys.argv[2]
after, n = None, 0
while True:
    url = f"http://127.0.0.1:{port}/api/scores?table={table}&limit=100" + (f"&after={after}" if after else "")
    page = json.load(urllib.request.urlopen(url))
    n += len(page["entries"])
    after = page["next"]
    if not after:
        break
print(n)
PY
}

echo "== zorbin-scores on $DB, $(nproc) cores"
"$BUILD/scores_hour_recording" 3 >"$WORK/hour.zs"
echo "one hour's recording: $(wc -c <"$WORK/hour.zs") bytes"

# 1. Submissions.
start_server
"$BUILD/scores_post_load" "$PORT" "$WORK/hour.zs" "$SUBMISSIONS" 50 "$WORK/ids"
created=$(wc -l <"$WORK/ids")
distinct=$(cut -d' ' -f1 "$WORK/ids" | sort -u | wc -l)
rows=$(listed open)
echo "submissions: $created answered 201 with $distinct distinct ids; the table lists $rows"
[ "$created" -eq "$SUBMISSIONS" ] && [ "$distinct" -eq "$created" ] && [ "$rows" -eq "$created" ] ||
  { echo "scores_load: submissions lost, doubled or refused" >&2; exit 1; }

# 2. The table with a million entries.
stop_server
if [ "$DB" = sqlite ]; then
  python3 "$HERE/fill_table.py" "$WORK/data/scores.sqlite3" "$ENTRIES"
else
  psql -q -d zorbin_bench -c "INSERT INTO entries (hash, name_key, name, score, order_score, section,
    game_ms, recording_ms, game, games, ended, build, seed, tbl, submitted_ms, proved_with)
    SELECT 'fill' || i, 'fill' || (i % 5000), 'Fill ' || (i % 5000), (i * 7919) % 250000,
      -((i * 7919) % 250000), 1 + i % 9, 60000 + i % 3600000, 3600000, 1, 1, 'game over', NULL,
      i::text, 'open', 1800000000000, 'fill' FROM generate_series(1::bigint, $ENTRIES) AS i; ANALYZE entries;"
fi
start_server
echo "the open table holds $ENTRIES more entries"
wrk -t 4 -c 32 -d 10s --latency "http://127.0.0.1:$PORT/api/scores?table=open&limit=20" | tee "$WORK/get.txt"
cursor=$(curl -sf "http://127.0.0.1:$PORT/api/scores?table=open&limit=100" | python3 -c 'import json,sys; print(json.load(sys.stdin)["next"])')
echo "a page further down (after=$cursor):"
wrk -t 4 -c 32 -d 10s --latency "http://127.0.0.1:$PORT/api/scores?table=open&limit=20&after=$cursor" |
  grep -E "Requests/sec|  50%|  99%"

# 3. 512 slow connections.
python3 - "$PORT" <<'PY'
import socket, sys, time, urllib.request
port = int(sys.argv[1])
slow = []
for _ in range(512):
    s = socket.create_connection(("127.0.0.1", port))
    s.sendall(b"POST /api/games?name=Slow HTTP/1.1\r\nHost: x\r\nX-Slow: ")
    slow.append(s)
times = []
for _ in range(20):
    t = time.monotonic()
    urllib.request.urlopen(f"http://127.0.0.1:{port}/api/health").read()
    times.append((time.monotonic() - t) * 1000)
times.sort()
print(f"512 slow connections open: a normal request took {times[len(times)//2]:.1f} ms (median of 20), {times[-1]:.1f} ms at most")
PY

# 4. SIGKILL during submissions.
"$BUILD/scores_post_load" "$PORT" "$WORK/hour.zs" 100000 50 "$WORK/ids" kill >"$WORK/kill.txt" 2>&1 &
LOAD_PID=$!
sleep 3
stop_server KILL
wait "$LOAD_PID" 2>/dev/null || true
start_server
read -r answered missing < <(python3 - "$PORT" "$WORK/ids" <<'PY'
import json, sys, urllib.error, urllib.request
port, answered, missing = sys.argv[1], 0, 0
for line in open(sys.argv[2]):
    entry, score = line.split()
    answered += 1
    try:
        got = json.load(urllib.request.urlopen(f"http://127.0.0.1:{port}/api/games/{entry}"))
        missing += got.get("score") != int(score)
    except urllib.error.HTTPError:
        missing += 1
print(answered, missing)
PY
)
echo "with the million entries, until the SIGKILL: $(cat "$WORK/kill.txt")"
echo "SIGKILL during submissions: $answered answered 201 before it, $missing missing after restart"
[ "$missing" -eq 0 ]
