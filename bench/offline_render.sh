#!/usr/bin/env bash
# Offline rendering throughput: the sample demo at 1024x768 on the fixed-step
# clock (30 frames per second), headless, (a) rendered only, (b) with --png,
# (c) with --record, in one run. Prints frames per second, the ratios of (b)
# and (c) to (a), (c) against real time, and the peak resident memory of each.
# Usage: bench/offline_render.sh [BUILD_DIR]   (builds the player if needed)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" --target pyre >/dev/null
export SDL_VIDEODRIVER=offscreen LIBGL_ALWAYS_SOFTWARE=1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
player="$PWD/$build/pyre"
fps=30

# Runs the player once; prints "frames seconds peak_kB".
measure() {
  local log="$out/log" start end frames peak
  start=$(date +%s.%N)
  /usr/bin/time -f "%M" -o "$out/time" "$player" -C samples/demo --headless --size 1024x768 \
    --fps "$fps" "$@" 2>"$log"
  end=$(date +%s.%N)
  frames=$(grep -oE '^pyre: [0-9]+ frames' "$log" | tail -1 | grep -oE '[0-9]+')
  peak=$(tail -1 "$out/time")
  echo "$frames $(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }') $peak"
}

read -r fa ta ma < <(measure)
read -r fb tb mb < <(measure --png "$out/frames")
read -r fc tc mc < <(measure --record "$out/sample.mp4")
demo=$(awk -v f="$fa" -v r="$fps" 'BEGIN { print f / r }')
awk -v fa="$fa" -v ta="$ta" -v ma="$ma" -v fb="$fb" -v tb="$tb" -v mb="$mb" \
    -v fc="$fc" -v tc="$tc" -v mc="$mc" -v demo="$demo" 'BEGIN {
  ra = fa / ta; rb = fb / tb; rc = fc / tc
  printf "%-22s %8s %8s %10s %12s\n", "sample demo 1024x768", "frames", "fps", "ratio", "peak RSS"
  printf "%-22s %8d %8.1f %10s %9.0f MB\n", "(a) render only", fa, ra, "1.00", ma / 1024
  printf "%-22s %8d %8.1f %10.2f %9.0f MB\n", "(b) --png", fb, rb, rb / ra, mb / 1024
  printf "%-22s %8d %8.1f %10.2f %9.0f MB\n", "(c) --record", fc, rc, rc / ra, mc / 1024
  printf "(c) records %.1f s of demo in %.1f s: %.2f x real time\n", demo, tc, demo / tc
  printf "goals: (b) >= 0.60 of (a), (c) >= 0.60 of (a) and > 1 x real time, (a) peak < 300 MB\n"
}'
