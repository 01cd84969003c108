#!/usr/bin/env bash
# zorbin-export's edges: its help, a bad recording refused with the
# checker's own words, a recording cut short exported up to its cut, an
# OUT it cannot write or that exists, a WebM's frames, and Ctrl-C or
# SIGTERM in the middle, none of which leaves a file behind.
# shellcheck disable=SC2015  # "A && B || fail": it fails when either does not hold
set -uo pipefail
EXPORT=$1 RANDOM_RECORDING=$2 SIM=$3
DIR=$(mktemp -d)
trap 'rm -rf "$DIR"' EXIT
fails=0
fail() {
  echo "FAIL: $*"
  fails=$((fails + 1))
}
# nothing_left DIR: no file but the recordings.
nothing_left() {
  local left
  left=$(find "$1" -name '*.webp' -o -name '.*.webp.*' -o -name '*.webm' -o -name '.*.webm.*')
  [ -z "$left" ] || fail "$2: left $left"
}

"$EXPORT" --help >"$DIR/help" || fail "--help failed"
grep -q -- '--scale N' "$DIR/help" || fail "--help names no --scale"
"$EXPORT" "$DIR/x.zs" 2>/dev/null
[ $? -eq 2 ] || fail "one file name is not a bad command line"
"$EXPORT" --scale 0 a.zs b.webp 2>/dev/null
[ $? -eq 2 ] || fail "--scale 0 is not refused"

"$RANDOM_RECORDING" 1 4 >"$DIR/minute.zs" || fail "no recording made"

# A bad line: refused with the checker's message, nothing written.
{ head -n 20 "$DIR/minute.zs"; echo "bogus 3"; tail -n +21 "$DIR/minute.zs"; } >"$DIR/bad.zs"
"$SIM" --verify "$DIR/bad.zs" >/dev/null 2>"$DIR/verify.err"
"$EXPORT" "$DIR/bad.zs" "$DIR/bad.webp" 2>"$DIR/export.err"
[ $? -eq 2 ] || fail "a bad line is not refused with status 2"
grep -qF "zorbin-export: $DIR/bad.zs: $(cat "$DIR/verify.err")" "$DIR/export.err" ||
  fail "a bad line: '$(cat "$DIR/export.err")' is not the checker's '$(cat "$DIR/verify.err")'"
: >"$DIR/empty.zs"
"$EXPORT" "$DIR/empty.zs" "$DIR/empty.webp" 2>"$DIR/export.err"
[ $? -eq 2 ] && grep -q "empty" "$DIR/export.err" || fail "an empty file: $(cat "$DIR/export.err")"
"$EXPORT" "$DIR/none.zs" "$DIR/none.webp" 2>"$DIR/export.err"
[ $? -eq 2 ] && grep -q "none.zs" "$DIR/export.err" || fail "a missing file: $(cat "$DIR/export.err")"
# A game that does not replay as recorded: refused with the replay's words.
sed 's/^expect score .*/expect score 12345/' "$DIR/minute.zs" >"$DIR/differs.zs"
"$SIM" --no-trace "$DIR/differs.zs" 2>"$DIR/sim.err"
"$EXPORT" "$DIR/differs.zs" "$DIR/differs.webp" 2>"$DIR/export.err"
[ $? -eq 2 ] && grep -qF "the replay differs: $(cat "$DIR/sim.err")" "$DIR/export.err" ||
  fail "a game that differs: '$(cat "$DIR/export.err")', the replay says '$(cat "$DIR/sim.err")'"
nothing_left "$DIR" "refused recordings"

# Cut short in the middle of a line: it replays up to there, and so exports.
head -c 2500 "$DIR/minute.zs" >"$DIR/cut.zs"
"$EXPORT" "$DIR/cut.zs" "$DIR/cut.webp" 2>"$DIR/export.err" || fail "a cut recording: $(cat "$DIR/export.err")"
grep -q "incomplete last line" "$DIR/export.err" || fail "a cut recording is not said to be cut"
[ -s "$DIR/cut.webp" ] || fail "a cut recording gave no picture"
rm -f "$DIR/cut.webp"

# OUT in a folder that is not there, or a folder itself, or existing.
"$EXPORT" "$DIR/minute.zs" "$DIR/nowhere/out.webp" 2>"$DIR/export.err"
[ $? -eq 1 ] && grep -q "nowhere/out.webp: No such file" "$DIR/export.err" ||
  fail "an OUT in no folder: $(cat "$DIR/export.err")"
mkdir "$DIR/folder.webp"
"$EXPORT" --force "$DIR/minute.zs" "$DIR/folder.webp" 2>"$DIR/export.err"
[ $? -eq 1 ] || fail "a folder as OUT: $(cat "$DIR/export.err")"
rmdir "$DIR/folder.webp"
echo old >"$DIR/old.webp"
"$EXPORT" "$DIR/minute.zs" "$DIR/old.webp" 2>"$DIR/export.err"
[ $? -eq 1 ] && [ "$(cat "$DIR/old.webp")" = old ] || fail "an existing OUT was not kept"
rm "$DIR/old.webp"
nothing_left "$DIR" "unwritable OUTs"

# A WebM: a frame at each 1/fps of the game's clock, as ffprobe reads it.
webm_frames() {
  ffprobe -v error -count_frames -select_streams v:0 \
    -show_entries stream=codec_name,width,height,nb_read_frames -of csv=p=0 "$1"
}
"$EXPORT" "$DIR/minute.zs" "$DIR/minute.webm" 2>"$DIR/export.err" || fail "WebM: $(cat "$DIR/export.err")"
[ "$(webm_frames "$DIR/minute.webm")" = "vp9,650,505,3600" ] ||
  fail "a minute's WebM: $(webm_frames "$DIR/minute.webm"), not 3600 frames of VP9 at 650 x 505"
"$EXPORT" --fps 25 --scale 2 --from 1000 --to 11000 "$DIR/minute.zs" "$DIR/part.webm" 2>"$DIR/export.err" ||
  fail "WebM: $(cat "$DIR/export.err")"
[ "$(webm_frames "$DIR/part.webm")" = "vp9,1300,1010,250" ] ||
  fail "ten seconds at 25 fps, twice the size: $(webm_frames "$DIR/part.webm")"
rm -f "$DIR"/*.webm

# A signal in the middle: no file, no temporary file, the old OUT kept.
"$RANDOM_RECORDING" 10 5 >"$DIR/long.zs" || fail "no long recording made"
# Job control, so that the background export does not ignore SIGINT.
set -m
for case in "INT webp" "TERM webp" "INT webm"; do
  read -r sig ext <<<"$case"
  echo old >"$DIR/kept.$ext"
  "$EXPORT" --force "$DIR/long.zs" "$DIR/kept.$ext" 2>/dev/null &
  pid=$!
  # Until the export has written part of its file.
  deadline=$((SECONDS + 60))
  until [ -n "$(find "$DIR" -name ".kept.$ext.*" -size +10k)" ] || [ $SECONDS -ge $deadline ]; do
    sleep 0.05
  done
  kill -s "$sig" "$pid"
  wait "$pid"
  status=$?
  [ "$status" -eq $((128 + $(kill -l "$sig"))) ] || fail "SIG$sig ($ext): status $status"
  [ "$(cat "$DIR/kept.$ext")" = old ] || fail "SIG$sig ($ext): the old OUT was not kept"
  rm "$DIR/kept.$ext"
  nothing_left "$DIR" "SIG$sig ($ext)"
done

[ $fails -eq 0 ] && echo "export.command_line: all passed"
exit $((fails > 0))
