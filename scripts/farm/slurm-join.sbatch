#!/usr/bin/env bash
# Joins every chunk into the output once the whole array has succeeded
# (submitted with --dependency=afterok on the array). Arguments: TOTAL PYRE
# DEMO CHUNKS_DIR OUT. Every chunk of CHUNKS_DIR/ranges is named, so a
# missing or short one refuses the join with the player's message and a
# non-zero code; so is the music the array recorded beside them. The chunks'
# times go into CHUNKS_DIR/costs for the next run's split.
set -euo pipefail
total=$1 pyre=$2 demo=$3 chunks=$4 out=$5
files=()
while read -r first _; do
  files+=("$(printf '%s/chunk-%09d.mp4' "$chunks" "$first")")
done <"$chunks/ranges"
if [[ -f $chunks/costs.run ]] &&
  { echo "frames $total"; sort -n -- "$chunks/costs.run"; } >"$chunks/costs.tmp"; then
  mv -f -- "$chunks/costs.tmp" "$chunks/costs"
fi
# The run's music, recorded by the array's last task: copied, not encoded.
exec "$pyre" -C "$demo" --join "$out" "$chunks/music.mp4" "${files[@]}"
