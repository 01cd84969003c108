#!/usr/bin/env bash
# zorbin-export's figures: a minute and an hour of random play to WebP
# and to WebM: time, CPU time, size and peak memory (the aim: a minute to
# WebP in at most 2 s and 400 KB at 1x; the peak memory of an hour within
# 10 % of a minute's).
#
#   bench/export_bench.sh ZORBIN_EXPORT RANDOM_RECORDING
set -euo pipefail
EXPORT=$1 RANDOM_RECORDING=$2
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT

"$RANDOM_RECORDING" 1 5 >"$DIR/minute.zs"
"$RANDOM_RECORDING" 60 5 >"$DIR/hour.zs"

# measure NAME RECORDING OUT: one line of figures.
measure() {
  /usr/bin/time -f '%e %U %S %M' -o "$DIR/time" "$EXPORT" "$2" "$DIR/$3" 2>/dev/null
  read -r seconds user system kb <"$DIR/time"
  bytes=$(stat -c %s "$DIR/$3")
  cpu=$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }')
  printf '%-22s %8.2f s (%6.2f s CPU) %10d KB %8d KB peak\n' "$1" "$seconds" "$cpu" \
    $((bytes / 1024)) "$kb"
  echo "$seconds $bytes $kb" >"$DIR/$3.figures"
}

echo "zorbin-export (random play at 1x; time, CPU time of all threads, size, peak resident memory)"
measure "a minute to WebP" "$DIR/minute.zs" minute.webp
measure "an hour to WebP" "$DIR/hour.zs" hour.webp
measure "a minute to WebM" "$DIR/minute.zs" minute.webm
measure "an hour to WebM" "$DIR/hour.zs" hour.webm

read -r seconds bytes _ <"$DIR/minute.webp.figures"
awk -v s="$seconds" -v b="$bytes" 'BEGIN {
  if (s > 2 || b > 400 * 1024) print "  a minute to WebP: over the aim of 2 s and 400 KB";
}'
for ext in webp webm; do
  read -r _ _ minute_kb <"$DIR/minute.$ext.figures"
  read -r _ _ hour_kb <"$DIR/hour.$ext.figures"
  awk -v m="$minute_kb" -v h="$hour_kb" -v f="$ext" 'BEGIN {
    d = (h - m) / m * 100;
    printf "  %s peak memory, an hour against a minute: %+.1f %%%s\n", f, d,
           (d > 10 || d < -10) ? " (over 10 %)" : "";
  }'
done
