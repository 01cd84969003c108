#!/usr/bin/env bash
# Makes docs/screens/export-example.webp: the first ten seconds of a game of
# random play (seed 7: the start, a house taken at 3.1 s, the creatures on
# their way), recorded by the game's own recorder and exported by
# zorbin-export.
#
#   docs/screens/make_export_example.sh [BUILD_DIR]   (default build/release)
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BUILD=${1:-$ROOT/build/release}
recording=$(mktemp --suffix=.zs)
trap 'rm -f "$recording"' EXIT
"$BUILD/tests/export/random_recording" 1 7 >"$recording"
"$BUILD/zorbin-export" --force --to 10000 "$recording" "$ROOT/docs/screens/export-example.webp"
