#!/usr/bin/env bash
# Joins every chunk into the output once the whole array has succeeded
# (submitted with --dependency=afterok on the array). Arguments: CHUNK TOTAL
# PYRE DEMO CHUNKS_DIR OUT. Every expected chunk is named, so a missing or
# short one refuses the join with the player's message and a non-zero code;
# so is the music the array recorded beside them.
set -euo pipefail
chunk=$1 total=$2 pyre=$3 demo=$4 chunks=$5 out=$6
files=()
for ((first = 0; first < total; first += chunk)); do
  files+=("$(printf '%s/chunk-%09d.mp4' "$chunks" "$first")")
done
# The run's music, recorded by the array's last task: copied, not encoded.
exec "$pyre" -C "$demo" --join "$out" "$chunks/music.mp4" "${files[@]}"
