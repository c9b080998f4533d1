#!/usr/bin/env bash
# One array task: records frames FIRST..FIRST+CHUNK-1 of the demo into its
# chunk file; task TASKS (one past the chunks) records the run's music into
# CHUNKS_DIR/music.mp4 instead. Arguments (from slurm-render.sh): CHUNK
# RETRIES PYRE DEMO CHUNKS_DIR TASKS, then the player's render options. A failed render is requeued
# by Slurm (scontrol requeue) until RETRIES restarts are used up; the chunk
# file appears only when complete (the player writes beside it and renames).
#SBATCH --requeue
#SBATCH --open-mode=append
set -uo pipefail
chunk=$1 retries=$2 pyre=$3 demo=$4 chunks=$5 tasks=$6
shift 6
if ((SLURM_ARRAY_TASK_ID == tasks)); then
  "$pyre" -C "$demo" "$@" --record-music "$chunks/music.mp4"
else
  first=$((SLURM_ARRAY_TASK_ID * chunk))
  file=$(printf '%s/chunk-%09d.mp4' "$chunks" "$first")
  "$pyre" -C "$demo" "$@" --record "$file" --range "$first:$((first + chunk))"
fi
code=$?
if ((code != 0)); then
  if ((${SLURM_RESTART_COUNT:-0} < retries)); then
    echo "task $SLURM_ARRAY_TASK_ID failed ($code); requeued (restart $((${SLURM_RESTART_COUNT:-0} + 1)) of $retries)" >&2
    scontrol requeue "${SLURM_ARRAY_JOB_ID}_${SLURM_ARRAY_TASK_ID}"
    sleep 5 # requeue ends this run
  fi
  exit "$code"
fi
