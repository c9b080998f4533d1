#!/usr/bin/env bash
# Start-up time of the player, headless, from launch to the end of its first
# frame, measured side by side with the floor of this machine: a bare program
# that creates the same kind of EGL context, clears it and reads one pixel
# (bench/baseline/EglFirstFrame.cpp). The runs of the three programs take
# turns, so that a busy machine slows them alike; each line is the median.
# Goal: the sample's first frame within 2x the bare program.
# When strace is installed it also prints how often each file of the demo is
# opened: at most once each. The first frame does not draw the clip, which is
# then not opened; the music, which this headless run neither hears nor
# records, is only looked at (is it there, is it text).
# In a windowed real-time run the music is heard, and the media libraries are
# loaded before the first frame (about 24 ms more than this run).
# Usage: bench/startup.sh [BUILD_DIR] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-9}
export SDL_VIDEODRIVER=offscreen LIBGL_ALWAYS_SOFTWARE=1
baseline=("$build/bench/bench_egl_first_frame")
empty_dir=$(mktemp -d)
trap 'rm -rf "$empty_dir"' EXIT
empty=("$build/pyre" -C "$empty_dir" --headless --fps 30 --frames 1)
sample=("$build/pyre" -C samples/demo --headless --fps 30 --frames 1)

# Seconds one run of the command takes.
elapsed() {
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { print b - a }'
}
median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }

"${baseline[@]}" || { echo "startup: the bare EGL program fails" >&2; exit 1; }
"${sample[@]}" >/dev/null 2>&1 || true # warm the file and shader caches (an empty folder exits 1)
"${empty[@]}" >/dev/null 2>&1 || true
base_times=() empty_times=() sample_times=()
for _ in $(seq "$runs"); do
    base_times+=("$(elapsed "${baseline[@]}")")
    empty_times+=("$(elapsed "${empty[@]}")")
    sample_times+=("$(elapsed "${sample[@]}")")
done
base=$(median "${base_times[@]}")
empty_median=$(median "${empty_times[@]}")
sample_median=$(median "${sample_times[@]}")
printf 'bare EGL context, clear, read one pixel: %.3f s\n' "$base"
awk -v t="$empty_median" -v b="$base" \
    'BEGIN { printf "player, empty demo, first frame:        %.3f s (%.2fx)\n", t, t / b }'
awk -v t="$sample_median" -v b="$base" \
    'BEGIN { printf "player, sample demo, first frame:       %.3f s (%.2fx; goal 2x = %.3f s)\n", t, t / b, 2 * b }'
printf '(medians of %d runs each, taking turns)\n' "$runs"

if command -v strace >/dev/null; then
    trace=$(mktemp)
    strace -f -e trace=openat -o "$trace" "${sample[@]}" >/dev/null 2>&1
    echo "opens per file of the demo:"
    for file in samples/demo/*; do
        name=$(basename "$file")
        printf '  %-16s %s\n' "$name" "$(grep -v ENOENT "$trace" | grep -c "\"$name\"" || true)"
    done
    rm -f "$trace"
fi
