#!/usr/bin/env bash
# Recording against its floor: the player's --record of the sample demo
# (1024x768, 30 frames per second, headless) side by side with the video
# encoder alone encoding the same frames from raw YUV at the same settings
# (bench/baseline/EncodeAlone.cpp), and --png against rendering only. The
# frames come from a lossless recording (--crf 0), so the encoder sees the
# pixels the player converts. The runs take turns (A B A B) so that a busy
# machine slows both alike; each figure is the median, with the load average
# before the runs.
# Goals: --record at most 1.15x the encoder alone; --png at most 1.3x
# rendering only.
# Usage: bench/record_vs_encoder.sh [BUILD_DIR] [PAIRS] [FRAMES]
#   (run under taskset -c LIST to measure on fewer cores; FRAMES 0 = all)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
pairs=${2:-5}
frames=${3:-0}
cmake --build "$build" --target pyre bench_encode_alone >/dev/null
export SDL_VIDEODRIVER=offscreen LIBGL_ALWAYS_SOFTWARE=1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
player=("$PWD/$build/pyre" -C samples/demo --headless --size 1024x768 --fps 30)
((frames > 0)) && player+=(--frames "$frames")
encoder="$PWD/$build/bench/bench_encode_alone"

# Seconds one run of the command takes.
elapsed() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>"$out/log" || { cat "$out/log" >&2; return 1; }
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }'
}
median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }

"${player[@]}" --record "$out/lossless.mp4" --crf 0 2>/dev/null
"$encoder" --extract "$out/lossless.mp4" "$out/frames.yuv" >/dev/null
rm -f "$out/lossless.mp4"
echo "cores: $(taskset -cp $$ | sed 's/.*: *//'); load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
record=() alone=() render=() png=()
for _ in $(seq "$pairs"); do
  record+=("$(elapsed "${player[@]}" --record "$out/a.mp4")")
  alone+=("$(elapsed "$encoder" "$out/frames.yuv" 1024x768 30 "$out/b.mp4")")
  render+=("$(elapsed "${player[@]}")")
  rm -rf "$out/png"
  png+=("$(elapsed "${player[@]}" --png "$out/png")")
done
r=$(median "${record[@]}") a=$(median "${alone[@]}") n=$(median "${render[@]}") p=$(median "${png[@]}")
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
awk -v r="$r" -v a="$a" 'BEGIN { printf "--record %.2f s, encoder alone %.2f s: %.2fx (goal <= 1.15x: %s)\n", r, a, r / a, (r / a <= 1.15 ? "met" : "not met") }'
awk -v p="$p" -v n="$n" 'BEGIN { printf "--png %.2f s, render only %.2f s: %.2fx (goal <= 1.3x: %s)\n", p, n, p / n, (p / n <= 1.3 ? "met" : "not met") }'
echo "(medians of $pairs runs each, taking turns)"
