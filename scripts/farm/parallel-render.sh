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
# The ranges: equal frames, or, when an earlier run of these frames left its
# chunks' times in $chunks/costs, about equal time; the most costly first.
costs="$chunks/costs"
mapfile -t ranges < <(farm_split "$total" "$chunk" "$costs")
((${#ranges[@]} > 0)) || { echo "$0: cannot split $total frames" >&2; exit 1; }
# On this machine alone, the run's music gets a core of its own and each job
# slot its own share of the others (the player sizes its threads from what it
# is given), so that nothing fights over a core.
cpus=() music_pin=()
[[ -z $hosts ]] && farm_cpus
pool=("${cpus[@]}")
if ((${#pool[@]} >= 2)); then
  music_pin=(taskset -c "${pool[-1]}")
  unset 'pool[-1]'
fi
slots=${jobs:-${#pool[@]}}
((slots > ${#ranges[@]})) && slots=${#ranges[@]}
share=""
if ((${#pool[@]} > 0 && slots > 0 && slots <= ${#pool[@]})); then
  # Slot s (from 1) takes cores [(s-1)*k, s*k), the last one the rest too.
  k=$((${#pool[@]} / slots))
  for ((s = 0; s < slots; s++)); do
    end=$(((s + 1) * k)); ((s == slots - 1)) && end=${#pool[@]}
    list=$(IFS=,; echo "${pool[*]:s*k:end-s*k}")
    share+="$list "
  done
  parallel_options+=(--jobs "$slots")
fi
[[ -n $hosts ]] && parallel_options+=(--sshloginfile "$(realpath -e -- "$hosts")")
files=()
for range in "${ranges[@]}"; do
  files+=("$(farm_chunk_name "${range% *}")")
done
# The paths reach the chunk command through the environment (passed on to
# SSH hosts with --env), not through parallel's command line, where a name
# holding {1} would be replaced and a shell would read the rest: the command
# below is constant text and -q quotes each word for the (remote) shell.
# A chunk that succeeds adds "FIRST END SECONDS" to $chunks/costs.run (on
# the shared folder; where it cannot, the next run just splits evenly): its
# time times the cores of its slot, so that a slot with more cores than the
# others does not make its frames look cheap.
export FARM_PYRE=$pyre FARM_DEMO=$demo FARM_CHUNKS=$chunks FARM_SIZE=$size FARM_FPS=$fps \
  FARM_CRF=$crf FARM_SHARE=$share
# shellcheck disable=SC2016 # expanded by the chunk's own shell
command='pin=() cores=1; if [[ -n $FARM_SHARE ]]; then read -ra s <<<"$FARM_SHARE"; pin=(taskset -c "${s[$4 - 1]}"); IFS=, read -ra c <<<"${s[$4 - 1]}"; cores=${#c[@]}; fi
start=${EPOCHREALTIME//[^0-9]/}
"${pin[@]}" "$FARM_PYRE" -C "$FARM_DEMO" --headless --size "$FARM_SIZE" --fps "$FARM_FPS" --crf "$FARM_CRF" --record "$FARM_CHUNKS/chunk-$1.mp4" --range "$2:$3" || exit
took=$(((${EPOCHREALTIME//[^0-9]/} - start) * cores))
printf "%d %d %d.%06d\n" "$2" "$3" "$((took / 1000000))" "$((took % 1000000))" >>"$FARM_CHUNKS/costs.run" 2>/dev/null || :'
for var in FARM_PYRE FARM_DEMO FARM_CHUNKS FARM_SIZE FARM_FPS FARM_CRF FARM_SHARE; do
  parallel_options+=(--env "$var")
done
# Chunks of an earlier split would only confuse a look into the folder.
rm -f -- "$costs.run" "$chunks"/chunk-[0-9]*.mp4
# The run's music is encoded once, here, beside the chunks (it replays the
# run without drawing and takes about one core), so that the join only
# copies packets.
music="$chunks/music.mp4"
"${music_pin[@]}" "$pyre" -C "$demo" "${render_options[@]}" --record-music "$music" &
music_job=$!
# The music job goes with the script however it ends (exec keeps it for the join).
trap 'kill "$music_job" 2>/dev/null' EXIT
# Input lines: padded first (the chunk's name), first, end.
for range in "${ranges[@]}"; do
  printf '%09d %d %d\n' "${range% *}" "${range% *}" "${range#* }"
done | parallel -q "${parallel_options[@]}" bash -c "$command" farm-chunk '{1}' '{2}' '{3}' '{%}' ||
  { code=$?; kill "$music_job" 2>/dev/null; wait "$music_job" 2>/dev/null; exit "$code"; }
wait "$music_job"
# Every chunk's time, for the next run's split.
if [[ -f $costs.run ]] && { echo "frames $total"; sort -n -- "$costs.run"; } >"$costs.tmp"; then
  mv -f -- "$costs.tmp" "$costs"
fi
rm -f -- "$costs.run" "$costs.tmp"
exec "$pyre" -C "$demo" --join "$out" "$music" "${files[@]}"
