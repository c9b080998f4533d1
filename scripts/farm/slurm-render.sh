#!/usr/bin/env bash
# Renders a demo on a Slurm cluster: a job array of chunk recordings (one
# chunk a task, and one more for the music) and a join job that runs when every task has succeeded.
# Prints the two job ids. The demo folder, the output's folder and the player
# must be on a filesystem every node shares.
#   scripts/farm/slurm-render.sh --chunk 600 --size 3840x2160 --fps 60 \
#       /shared/demo /shared/out/demo.mp4
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=common.sh
source "$here/common.sh"
retries=2 sbatch_options=()
farm_extra_usage="  --retries N   restarts of a failed chunk (default 2)
  --sbatch ARG  passed on to both sbatch calls (repeatable: --sbatch --partition=gpu)"
farm_option() {
  case $1 in
    --retries) retries=${2:?}; farm_shift=2 ;;
    --sbatch) sbatch_options+=("${2:?}"); farm_shift=2 ;;
    *) return 1 ;;
  esac
}
farm_parse "$@"
[[ $retries =~ ^[0-9]+$ ]] || { echo "$0: --retries wants a number" >&2; exit 2; }
# Slurm reads % in a log file's name as a pattern.
[[ $chunks != *%* ]] || { echo "$0: Slurm's log files cannot be named under a path with %" >&2; exit 2; }
total=$(farm_count)
mkdir -p -- "$chunks"
# Task N takes line N+1 of $chunks/ranges ("FIRST END"): equal frames, or,
# when an earlier run of these frames left its chunks' times in
# $chunks/costs, about equal time, the most costly first.
farm_split "$total" "$chunk" "$chunks/costs" >"$chunks/ranges.tmp" ||
  { echo "$0: cannot split $total frames" >&2; exit 1; }
mv -f -- "$chunks/ranges.tmp" "$chunks/ranges"
tasks=$(wc -l <"$chunks/ranges")
((tasks > 0)) || { echo "$0: cannot split $total frames" >&2; exit 1; }
rm -f -- "$chunks/costs.run" "$chunks"/chunk-[0-9]*.mp4
# Task TASKS (one past the chunks) encodes the run's music beside them, so
# that the join only copies packets.
array=$(sbatch --parsable "${sbatch_options[@]}" --job-name=pyre-chunk \
  --array="0-$tasks" --output="$chunks/chunk-%a.log" \
  "$here/slurm-chunk.sbatch" "$retries" "$pyre" "$demo" "$chunks" "$tasks" \
  "${render_options[@]}")
array=${array%%;*}
join=$(sbatch --parsable "${sbatch_options[@]}" --job-name=pyre-join \
  --dependency="afterok:$array" --kill-on-invalid-dep=yes --output="$chunks/join.log" \
  "$here/slurm-join.sbatch" "$total" "$pyre" "$demo" "$chunks" "$out")
join=${join%%;*}
echo "$total frames in $tasks chunks: array job $array, join job $join; output $out"
