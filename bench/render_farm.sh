#!/usr/bin/env bash
# Frame ranges and chunked recording on the sample demo, headless, on the
# fixed-step clock (30 frames per second).
#  1. Replay cost: for a first frame F inside each section, the time a range
#     F:F+1 spends reaching F, as a fraction of rendering frames 0..F-1 (a
#     render of F frames with no output); start-up (a one-frame run) is taken
#     off both. Goal: at most 10%.
#  2. Chunking: the whole demo recorded at once against 4 ranged chunks
#     recorded one after another plus the join. Goal: under 10% more.
#  3. The farm on this machine: the whole recording against 14 chunks and
#     the music recorded at once, each on its own cores, plus the join, in
#     three runs (equal frames, then split by the previous run's times),
#     and, for a first run, twice as many chunks queued on the same slots.
#     Goals: at least 1.8x faster; a chunk's peak memory at most 200 MiB.
# Usage: bench/render_farm.sh [BUILD_DIR] [WxH] [SECTIONS]
#   (default build, 1024x768, "123"; e.g. "3" runs the farm only)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
size=${2:-1024x768}
sections=${3:-123}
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

if [[ $sections == *1* ]]; then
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
fi

whole=$(seconds --record "$out/whole.mp4")
total=$("$player" -C samples/demo --headless --size "$size" --fps "$fps" --count-frames)
if [[ $sections == *2* ]]; then
echo "2. whole export against 4 chunks + join ($size, $fps fps)"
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
fi

[[ $sections == *3* ]] || exit 0
echo "3. the whole export against 14 chunks and the music at once on this machine + join ($size, $fps fps)"
# As scripts/farm/parallel-render.sh runs them: the music on a core of its
# own, each chunk on its share of the others (taskset), so that the player
# sizes its threads to it, the most costly chunk first. Run 1 splits into
# equal frames; runs 2 and 3 split by the chunks' times of the run before
# (the script's cost file), into ranges of about equal cost.
# shellcheck source=../scripts/farm/common.sh
source scripts/farm/common.sh
farm_cpus
((${#cpus[@]} >= 2)) || { echo "section 3 needs 2 cores" >&2; exit 1; }
music_cpu=${cpus[-1]}
unset 'cpus[-1]'
parts=14
chunk=$(( (total + parts - 1) / parts ))
k=$(( ${#cpus[@]} / parts )); ((k > 0)) || k=1
# (The slots' cores: k each; with fewer cores than 14 chunks, they queue.)
farm_run() { # FRAMES_PER_CHUNK COSTS_IN COSTS_OUT: prints the seconds of chunks + join
  local start join_start end i=0 first stop list range ranges done_pid slot
  local slots=$(( ${#cpus[@]} / k )) busy=() chunks=()
  rm -f "$out"/p-*.mp4 "$out"/took-*
  mapfile -t ranges < <(farm_split "$total" "$1" "$2")
  start=$(date +%s.%N)
  /usr/bin/time -f "%e %M" -o "$out/music-took" taskset -c "$music_cpu" "$player" -C samples/demo \
    --headless --size "$size" --fps "$fps" --record-music "$out/music.mp4" 2>"$out/mlog" &
  # A queue of job slots, k cores each, as GNU parallel runs them.
  for range in "${ranges[@]}"; do
    first=${range% *} stop=${range#* }
    while :; do
      for ((slot = 0; slot < slots; slot++)); do [[ -z ${busy[slot]:-} ]] && break; done
      ((slot < slots)) && break
      wait -n -p done_pid
      for ((slot = 0; slot < slots; slot++)); do
        [[ ${busy[slot]:-} == "$done_pid" ]] && busy[slot]=""
      done
    done
    list=$(IFS=,; echo "${cpus[*]:slot*k:k}")
    /usr/bin/time -f "$first $stop %e %M" -o "$out/took-$i" taskset -c "$list" "$player" \
      -C samples/demo --headless --size "$size" --fps "$fps" --record "$out/p-$first.mp4" \
      --range "$first:$stop" 2>"$out/plog-$i" &
    busy[slot]=$! chunks+=("$out/p-$first.mp4")
    i=$((i + 1))
  done
  wait
  join_start=$(date +%s.%N)
  "$player" -C samples/demo --join "$out/joined14.mp4" "$out/music.mp4" "${chunks[@]}" 2>"$out/log"
  end=$(date +%s.%N)
  awk -v a="$join_start" -v b="$end" 'BEGIN { printf "%.2f\n", b - a }' >"$out/join-took"
  { echo "frames $total"; cut -d' ' -f1-3 "$out"/took-* | sort -n; } >"$3"
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }'
}
: >"$out/costs-0"
report() { # LABEL SECONDS COSTS
  local spread peak
  spread=$(awk 'NR > 1 { if (min == "" || $3 < min) min = $3; if ($3 > max) max = $3 }
    END { printf "%.2f-%.2f s", min, max }' "$3")
  peak=$(cut -d' ' -f4 "$out"/took-* | sort -n | tail -1)
  printf "%s + join %.2f s: %.2fx (goal >= 1.8x: %s); chunks %s, music %.2f s, join %.2f s; largest chunk peak %d MiB (goal <= 200: %s); load %s\n" \
    "$1" "$2" "$(awk -v w="$whole" -v f="$2" 'BEGIN { print w / f }')" \
    "$(awk -v w="$whole" -v f="$2" 'BEGIN { print (w / f >= 1.8 ? "met" : "not met") }')" \
    "$spread" "$(cut -d' ' -f1 "$out/music-took")" "$(cat "$out/join-took")" "$((peak / 1024))" \
    "$( ((peak <= 200 * 1024)) && echo met || echo not met)" "$(cut -d' ' -f1-3 /proc/loadavg)"
}
for run in 1 2 3; do
  farm=$(farm_run "$chunk" "$out/costs-$((run - 1))" "$out/costs-$run")
  how="equal frames"; ((run > 1)) && how="split by run $((run - 1))'s times"
  report "run $run: 14 chunks at once ($how)" "$farm" "$out/costs-$run"
done
# Without a cost file, more chunks than slots on a queue, the last first.
farm=$(farm_run "$(( (chunk + 1) / 2 ))" /dev/null "$out/costs-q")
report "first run alternative: $(( $(wc -l <"$out/costs-q") - 1 )) chunks on 14 slots" "$farm" "$out/costs-q"
echo "whole export $whole s"
