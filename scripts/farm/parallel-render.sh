#!/usr/bin/env bash
# Renders a demo in chunks with GNU parallel, on this machine's cores or on
# SSH hosts, then joins them. A failed chunk is run again (--retries); the
# join runs only when every chunk succeeded. With hosts, the demo folder, the
# output's folder and the player must be at the same paths on every host.
#   scripts/farm/parallel-render.sh --chunk 300 demo out/demo.mp4
#   scripts/farm/parallel-render.sh --hosts hosts.txt --jobs 2 /shared/demo /shared/demo.mp4
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=common.sh
source "$here/common.sh"
retries=2 jobs="" hosts=""
farm_extra_usage="  --retries N   runs of a failed chunk beyond the first (default 2)
  --jobs N      chunks at once per host (default: one per core)
  --hosts FILE  SSH logins, one a line (GNU parallel's --sshloginfile)"
farm_option() {
  case $1 in
    --retries) retries=${2:?}; farm_shift=2 ;;
    --jobs) jobs=${2:?}; farm_shift=2 ;;
    --hosts) hosts=${2:?}; farm_shift=2 ;;
    *) return 1 ;;
  esac
}
farm_parse "$@"
[[ $retries =~ ^[0-9]+$ ]] || { echo "$0: --retries wants a number" >&2; exit 2; }
[[ -z $jobs || $jobs =~ ^[1-9][0-9]*$ ]] || { echo "$0: --jobs wants a number" >&2; exit 2; }
total=$(farm_count)
mkdir -p -- "$chunks"
# shellcheck disable=SC2054 # a comma inside parallel's own argument
parallel_options=(--retries "$((retries + 1))" --halt soon,fail=1 --colsep ' ')
[[ -n $jobs ]] && parallel_options+=(--jobs "$jobs")
# On this machine alone, each job slot gets its own share of the cores the
# script may use (the player sizes its threads from what it is given), so
# the chunks do not fight over every core.
cpus=()
if [[ -z $hosts ]] && command -v taskset >/dev/null; then
  IFS=, read -ra ranges <<<"$(taskset -cp $$ | sed 's/.*: *//')"
  for range in "${ranges[@]}"; do
    if [[ $range == *-* ]]; then
      for ((c = ${range%-*}; c <= ${range#*-}; c++)); do cpus+=("$c"); done
    else
      cpus+=("$range")
    fi
  done
fi
slots=${jobs:-${#cpus[@]}}
share=""
if ((${#cpus[@]} > 0 && slots > 0 && slots <= ${#cpus[@]})); then
  # Slot s (from 1) takes cores [(s-1)*k, s*k), the last one the rest too.
  k=$((${#cpus[@]} / slots))
  for ((s = 0; s < slots; s++)); do
    end=$(((s + 1) * k)); ((s == slots - 1)) && end=${#cpus[@]}
    list=$(IFS=,; echo "${cpus[*]:s*k:end-s*k}")
    share+="$list "
  done
  parallel_options+=(--jobs "$slots")
fi
[[ -n $hosts ]] && parallel_options+=(--sshloginfile "$(realpath -e -- "$hosts")")
files=()
for ((first = 0; first < total; first += chunk)); do
  files+=("$(farm_chunk_name "$first")")
done
# The paths reach the chunk command through the environment (passed on to
# SSH hosts with --env), not through parallel's command line, where a name
# holding {1} would be replaced and a shell would read the rest: the command
# below is constant text and -q quotes each word for the (remote) shell.
export FARM_PYRE=$pyre FARM_DEMO=$demo FARM_CHUNKS=$chunks FARM_SIZE=$size FARM_FPS=$fps \
  FARM_CRF=$crf FARM_SHARE=$share
# shellcheck disable=SC2016 # expanded by the chunk's own shell
command='pin=(); if [[ -n $FARM_SHARE ]]; then read -ra s <<<"$FARM_SHARE"; pin=(taskset -c "${s[$4 - 1]}"); fi; exec "${pin[@]}" "$FARM_PYRE" -C "$FARM_DEMO" --headless --size "$FARM_SIZE" --fps "$FARM_FPS" --crf "$FARM_CRF" --record "$FARM_CHUNKS/chunk-$1.mp4" --range "$2:$3"'
for var in FARM_PYRE FARM_DEMO FARM_CHUNKS FARM_SIZE FARM_FPS FARM_CRF FARM_SHARE; do
  parallel_options+=(--env "$var")
done
# Input lines: padded first (the chunk's name), first, end; the last chunk
# first, as the one that replays the most frames before its range.
# The run's music is encoded once, here, beside the chunks (it replays the
# run without drawing and takes about one core), so that the join only
# copies packets.
music="$chunks/music.mp4"
"$pyre" -C "$demo" "${render_options[@]}" --record-music "$music" &
music_job=$!
for ((first = (total - 1) / chunk * chunk; first >= 0; first -= chunk)); do
  printf '%09d %d %d\n' "$first" "$first" "$((first + chunk))"
done | parallel -q "${parallel_options[@]}" bash -c "$command" farm-chunk '{1}' '{2}' '{3}' '{%}' ||
  { code=$?; kill "$music_job" 2>/dev/null; wait "$music_job" 2>/dev/null; exit "$code"; }
wait "$music_job"
exec "$pyre" -C "$demo" --join "$out" "$music" "${files[@]}"
