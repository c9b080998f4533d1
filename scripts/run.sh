#!/usr/bin/env bash
# Sets up the machine, builds the player and plays the bundled sample demo
# (samples/demo is its working directory). With a display it plays full screen;
# without one it records the demo with its music at 30 frames per second into
# out/sample.mp4, and its last line says where the video went.
# Extra arguments go to the player (for example --windowed or --frames 90).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target pyre
if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  exec build/pyre -C samples/demo "$@"
fi
echo "run: no display; recording the demo with its music into out/sample.mp4" >&2
mkdir -p out
exec build/pyre -C samples/demo --record "$PWD/out/sample.mp4" "$@"
