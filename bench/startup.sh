#!/usr/bin/env bash
# Start-up time of the player on the bundled sample: from launch to the end of
# its first frame, headless (goal: under 0.25 s on this machine). Prints the
# median of several runs and, when strace is installed, how often each file of
# the demo is opened (each should be opened once).
# Usage: bench/startup.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-7}
export SDL_VIDEODRIVER=offscreen LIBGL_ALWAYS_SOFTWARE=1
player=("$build/pyre" -C samples/demo --headless --fps 30 --frames 1)

"${player[@]}" >/dev/null 2>&1 # warm the shader and font caches
times=()
for _ in $(seq "$runs"); do
    start=$(date +%s.%N)
    "${player[@]}" >/dev/null 2>&1
    end=$(date +%s.%N)
    times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')")
done
median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")
printf 'start-up to the first frame: %.3f s (median of %d runs; goal 0.250 s)\n' "$median" "$runs"

if command -v strace >/dev/null; then
    trace=$(mktemp)
    strace -f -e trace=openat -o "$trace" "${player[@]}" >/dev/null 2>&1
    echo "opens per file of the demo:"
    for file in samples/demo/*; do
        name=$(basename "$file")
        printf '  %-16s %s\n' "$name" "$(grep -v ENOENT "$trace" | grep -c "\"$name\"" || true)"
    done
    rm -f "$trace"
fi
