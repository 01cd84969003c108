#!/usr/bin/env bash
# The example's recording (docs/screens/export-example.zs) is still a game
# that clears section 1: it verifies, ends in section 2 with the ten houses'
# 1000 points, and the route finder that made it finds the same game again.
#
#   example_recording.sh ZORBIN_SIM CLEAR_SECTION RECORDING
set -euo pipefail
SIM=$1 CLEAR_SECTION=$2 RECORDING=$3
verified=$("$SIM" --verify "$RECORDING")
echo "$verified"
grep -q '"ended":"unfinished","score":1000,"section":2}' <<<"$verified" || {
  echo "FAIL: the example's game does not end in section 2 with 1000 points"
  exit 1
}
# The build line aside (it names the version), the route is found again
# line for line.
if ! diff <(tail -n +2 "$RECORDING") <("$CLEAR_SECTION" 1 2>/dev/null | tail -n +2) >/dev/null; then
  echo "FAIL: clear_section 1 no longer makes the example's recording"
  exit 1
fi
