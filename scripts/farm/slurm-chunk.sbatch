#!/usr/bin/env bash
# One array task: records the frames of line TASK+1 of CHUNKS_DIR/ranges
# ("FIRST END", written by slurm-render.sh) into its chunk file and, once
# it succeeded, adds "FIRST END SECONDS" to CHUNKS_DIR/costs.run for the
# next run's split; task TASKS (one past the chunks) records the run's music
# into CHUNKS_DIR/music.mp4 instead. Arguments (from slurm-render.sh):
# RETRIES PYRE DEMO CHUNKS_DIR TASKS, then the player's render options. A
# failed render is requeued by Slurm (scontrol requeue) until RETRIES
# restarts are used up; the chunk file appears only when complete (the
# player writes beside it and renames).
#SBATCH --requeue
#SBATCH --open-mode=append
set -uo pipefail
retries=$1 pyre=$2 demo=$3 chunks=$4 tasks=$5
shift 5
if ((SLURM_ARRAY_TASK_ID == tasks)); then
  "$pyre" -C "$demo" "$@" --record-music "$chunks/music.mp4"
  code=$?
else
  range=$(sed -n "$((SLURM_ARRAY_TASK_ID + 1))p" "$chunks/ranges")
  first=${range% *} end=${range#* }
  if [[ $first =~ ^[0-9]+$ && $end =~ ^[0-9]+$ ]]; then
    file=$(printf '%s/chunk-%09d.mp4' "$chunks" "$first")
    start=${EPOCHREALTIME//[^0-9]/}
    "$pyre" -C "$demo" "$@" --record "$file" --range "$first:$end"
    code=$?
    if ((code == 0)); then
      took=$((${EPOCHREALTIME//[^0-9]/} - start))
      printf '%d %d %d.%06d\n' "$first" "$end" "$((took / 1000000))" "$((took % 1000000))" \
        >>"$chunks/costs.run" 2>/dev/null
    fi
  else
    echo "task $SLURM_ARRAY_TASK_ID: no range in $chunks/ranges" >&2
    code=1
  fi
fi
if ((code != 0)); then
  if ((${SLURM_RESTART_COUNT:-0} < retries)); then
    echo "task $SLURM_ARRAY_TASK_ID failed ($code); requeued (restart $((${SLURM_RESTART_COUNT:-0} + 1)) of $retries)" >&2
    scontrol requeue "${SLURM_ARRAY_JOB_ID}_${SLURM_ARRAY_TASK_ID}"
    sleep 5 # requeue ends this run
  fi
  exit "$code"
fi
