#!/usr/bin/env bash
# Makes docs/screens/export-example.webp: the end of section 1 of a game
# (seed 1), from 8 s on: the last four houses taken, the playfield cleared
# for the pause, then section 2 set up under its banner. The game is
# docs/screens/export-example.zs, a recording as the game's recorder writes
# it, made by tests/export/clear_section (a search that finds the player's
# way to each house in turn by replaying the game); zorbin-sim --verify
# proves it first.
#
#   docs/screens/make_export_example.sh [BUILD_DIR]   (default build/release)
#   docs/screens/make_export_example.sh --new-route [BUILD_DIR]   (the recording made again)
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
new_route=false
if [[ ${1:-} == --new-route ]]; then
  new_route=true
  shift
fi
BUILD=${1:-$ROOT/build/release}
recording=$ROOT/docs/screens/export-example.zs
if $new_route; then
  trap 'rm -f "$recording.new"' EXIT
  "$BUILD/tests/export/clear_section" 1 >"$recording.new"
  mv "$recording.new" "$recording"
fi
"$BUILD/zorbin-sim" --verify "$recording"
"$BUILD/zorbin-export" --force --from 8000 "$recording" "$ROOT/docs/screens/export-example.webp"
ls -l "$ROOT/docs/screens/export-example.webp"
