#!/usr/bin/env bash
# Frame ranges and chunked recording on the sample demo, headless, on the
# fixed-step clock (30 frames per second).
#  1. Replay cost: for a first frame F inside each section, the time a range
#     F:F+1 spends reaching F, as a fraction of rendering frames 0..F-1 (a
#     render of F frames with no output); start-up (a one-frame run) is taken
#     off both. Goal: at most 10%.
#  2. Chunking: the whole demo recorded at once against 4 ranged chunks
#     recorded one after another plus the join. Goal: under 10% more.
# Usage: bench/render_farm.sh [BUILD_DIR] [WxH]   (default build, 1024x768)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
size=${2:-1024x768}
cmake --build "$build" --target pyre >/dev/null
export SDL_VIDEODRIVER=offscreen LIBGL_ALWAYS_SOFTWARE=1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
player="$PWD/$build/pyre"
fps=30

# Runs the player on the sample once; prints its wall-clock seconds.
seconds() {
  local start end
  start=$(date +%s.%N)
  "$player" -C samples/demo --headless --size "$size" --fps "$fps" "$@" 2>"$out/log" ||
    { cat "$out/log" >&2; return 1; }
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }'
}

verdict() { awk -v v="$1" -v g="$2" 'BEGIN { print (v <= g ? "met" : "not met") }'; }

echo "1. replay to frame F against rendering frames 0..F-1 ($size, $fps fps)"
one=$(seconds --frames 1)
printf "%-26s %6s %10s %10s %9s %8s\n" section F "replay s" "render s" fraction goal
worst=0
while read -r at name; do
  first=$(awk -v s="$at" -v r="$fps" 'BEGIN { printf "%d", s * r }')
  replay=$(seconds --range "$first:$((first + 1))")
  render=$(seconds --frames "$first")
  fraction=$(awk -v p="$replay" -v r="$render" -v o="$one" \
    'BEGIN { d = r - o; f = d > 0 ? (p - o) / d : 0; if (f < 0) f = 0; printf "%.3f", f }')
  worst=$(awk -v a="$worst" -v b="$fraction" 'BEGIN { print (b > a ? b : a) }')
  printf "%-26s %6d %10.2f %10.2f %8.1f%% %8s\n" "$name" "$first" \
    "$(awk -v p="$replay" -v o="$one" 'BEGIN { print p - o }')" \
    "$(awk -v r="$render" -v o="$one" 'BEGIN { print r - o }')" \
    "$(awk -v f="$fraction" 'BEGIN { print 100 * f }')" "$(verdict "$fraction" 0.10)"
done <<'SECTIONS'
5 scene 0-10s
15 torus 10-20s
23 title 20-26s
28 crate 26-30s
32 flicker 30-34s
35.5 tiles 34-37s
41 particles 37-45s
50 maze 45-55s
SECTIONS
echo "worst fraction: $worst (goal <= 0.10: $(verdict "$worst" 0.10))"

echo
echo "2. whole export against 4 chunks + join ($size, $fps fps)"
whole=$(seconds --record "$out/whole.mp4")
total=$(( $(awk -v r="$fps" 'BEGIN { printf "%d", 55 * r }') + 1 ))
chunk=$(( (total + 3) / 4 ))
chunked=0
chunks=()
for ((first = 0; first < total; first += chunk)); do
  t=$(seconds --record "$out/chunk-$first.mp4" --range "$first:$((first + chunk))")
  chunked=$(awk -v a="$chunked" -v b="$t" 'BEGIN { print a + b }')
  chunks+=("$out/chunk-$first.mp4")
done
start=$(date +%s.%N)
"$player" -C samples/demo --join "$out/joined.mp4" "${chunks[@]}" 2>"$out/log"
end=$(date +%s.%N)
join=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
overhead=$(awk -v w="$whole" -v c="$chunked" -v j="$join" 'BEGIN { printf "%.3f", (c + j) / w - 1 }')
printf "whole export %.2f s; 4 chunks %.2f s + join %.2f s; overhead %.1f%% (goal < 10%%: %s)\n" \
  "$whole" "$chunked" "$join" "$(awk -v o="$overhead" 'BEGIN { print 100 * o }')" \
  "$(awk -v o="$overhead" 'BEGIN { print (o < 0.10 ? "met" : "not met") }')"

echo
echo "3. the whole export against 14 chunks and the music at once on this machine + join ($size, $fps fps)"
# Each chunk gets its share of the cores this script may use (taskset), so
# that the player sizes its threads to it; the chunks that replay the most
# frames before their range start first.
IFS=, read -ra ranges <<<"$(taskset -cp $$ | sed 's/.*: *//')"
cpus=()
for range in "${ranges[@]}"; do
  if [[ $range == *-* ]]; then
    for ((c = ${range%-*}; c <= ${range#*-}; c++)); do cpus+=("$c"); done
  else
    cpus+=("$range")
  fi
done
parts=14
chunk=$(( (total + parts - 1) / parts ))
k=$(( ${#cpus[@]} / parts )); ((k > 0)) || k=1
start=$(date +%s.%N)
pids=() chunks=()
for ((i = parts - 1; i >= 0; i--)); do
  first=$((i * chunk))
  ((first < total)) || continue
  lo=$(( (i * k) % ${#cpus[@]} ))
  list=$(IFS=,; echo "${cpus[*]:lo:k}")
  ((i == parts - 1)) && list=$(IFS=,; echo "${cpus[*]:lo}")
  /usr/bin/time -f "%M" -o "$out/peak-$i" taskset -c "$list" "$player" -C samples/demo --headless \
    --size "$size" --fps "$fps" --record "$out/p-$i.mp4" --range "$first:$((first + chunk))" \
    2>"$out/plog-$i" &
  pids+=($!)
done
# The run's music, encoded once beside the chunks (as the farm scripts do),
# on the cores of the last chunk, which has the most.
list=$(IFS=,; echo "${cpus[*]:$((((parts - 1) * k) % ${#cpus[@]}))}")
/usr/bin/time -f "%M" -o "$out/peak-music" taskset -c "$list" "$player" -C samples/demo \
  --headless --size "$size" --fps "$fps" --record-music "$out/music.mp4" 2>"$out/mlog" &
pids+=($!)
for pid in "${pids[@]}"; do wait "$pid"; done
for ((i = 0; i < parts; i++)); do [[ -f $out/p-$i.mp4 ]] && chunks+=("$out/p-$i.mp4"); done
join_start=$(date +%s.%N)
"$player" -C samples/demo --join "$out/joined14.mp4" "$out/music.mp4" "${chunks[@]}" 2>"$out/log"
join_end=$(date +%s.%N)
end=$(date +%s.%N)
farm=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
peak=$(cat "$out"/peak-[0-9]* | sort -n | tail -1)
printf 'the join alone: %.2f s; load average: %s\n' \
  "$(awk -v a="$join_start" -v b="$join_end" 'BEGIN { print b - a }')" "$(cut -d' ' -f1-3 /proc/loadavg)"
printf "whole export %.2f s; 14 chunks at once + join %.2f s: %.2fx (goal >= 1.8x: %s); largest chunk peak %d MiB (goal <= 200)\n" \
  "$whole" "$farm" "$(awk -v w="$whole" -v f="$farm" 'BEGIN { print w / f }')" \
  "$(awk -v w="$whole" -v f="$farm" 'BEGIN { print (w / f >= 1.8 ? "met" : "not met") }')" \
  "$((peak / 1024))"
