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
  FARM_CRF=$crf
# shellcheck disable=SC2016 # expanded by the chunk's own shell
command='exec "$FARM_PYRE" -C "$FARM_DEMO" --headless --size "$FARM_SIZE" --fps "$FARM_FPS" --crf "$FARM_CRF" --record "$FARM_CHUNKS/chunk-$1.mp4" --range "$2:$3"'
for var in FARM_PYRE FARM_DEMO FARM_CHUNKS FARM_SIZE FARM_FPS FARM_CRF; do
  parallel_options+=(--env "$var")
done
# Input lines: padded first (the chunk's name), first, end.
for ((first = 0; first < total; first += chunk)); do
  printf '%09d %d %d\n' "$first" "$first" "$((first + chunk))"
done | parallel -q "${parallel_options[@]}" bash -c "$command" farm-chunk '{1}' '{2}' '{3}'
exec "$pyre" -C "$demo" --join "$out" "${files[@]}"
