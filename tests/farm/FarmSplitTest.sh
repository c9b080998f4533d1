#!/usr/bin/env bash
# How scripts/farm/parallel-render.sh splits a run into chunks: equal frames
# without a fitting cost file, about equal cost with one; the ranges always
# cover every frame once, as many as --chunk gives, the most costly first.
set -uo pipefail
# shellcheck source=../../scripts/farm/common.sh
source "$(cd "$(dirname "$0")/../.." && pwd)/scripts/farm/common.sh"
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
failed=0
check() { # NAME EXPECTED ACTUAL
  if [[ $2 != "$3" ]]; then echo "FAILED: $1: expected '$2', got '$3'" >&2; failed=1; fi
}
split() { farm_split "$@" | tr '\n' ';'; }

# Without costs, or with costs that do not fit: --chunk frames, the last first.
even="1600 1651;1200 1600;800 1200;400 800;0 400;"
check "no cost file" "$even" "$(split 1651 400 "$tmp/none")"
while IFS='|' read -r name text; do
  printf '%b' "$text" >"$tmp/costs"
  check "$name" "$even" "$(split 1651 400 "$tmp/costs")"
done <<'CASES'
empty|
another length|frames 1650\n0 1650 9.5\n
no header|0 1651 9.5\n
a word for seconds|frames 1651\n0 800 x\n800 1651 2\n
past the end|frames 1651\n0 1652 3\n
an empty range|frames 1651\n5 5 1\n
no time|frames 1651\n0 1651 0\n
an extra field|frames 1651\n0 1651 2 1\n
CASES

# Frames 100-199 cost three times as much: the cut moves to where half the cost is.
printf 'frames 200\n0 100 1.0\n100 200 3.0\n' >"$tmp/costs"
check "two sections" "133 200;0 133;" "$(split 200 100 "$tmp/costs")"
# A frame no chunk covered costs the mean of the others.
printf 'frames 300\n0 100 1\n200 300 1\n' >"$tmp/costs"
check "a gap" "200 300;100 200;0 100;" "$(split 300 100 "$tmp/costs")"

# Whatever the costs, the ranges are contiguous, cover 0..TOTAL and number
# ceil(TOTAL / CHUNK), each at least one frame (one frame holding all the cost).
printf 'frames 10\n0 1 100\n1 10 0.001\n' >"$tmp/costs"
covered=$(farm_split 10 2 "$tmp/costs" | sort -n | awk -v total=10 '
  { if ($1 != next_ || $2 <= $1) bad = 1; next_ = $2; n++ }
  END { print (bad || next_ != total ? "broken" : n " ranges") }' next_=0)
check "cover with one costly frame" "5 ranges" "$covered"
check "costly frame first" "0 1" "$(farm_split 10 2 "$tmp/costs" | head -1)"

((failed == 0)) && echo "PASSED"
exit "$failed"
