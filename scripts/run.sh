#!/usr/bin/env bash
# Sets up the machine, builds the player and plays the bundled sample demo
# (samples/demo is its working directory). With a display it plays full screen;
# without one it renders the demo headless at 30 frames per second into
# out/frames/frame-00000.png, ... and its last line says where the frames went.
# Extra arguments go to the player (for example --windowed or --frames 90).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target pyre
if [[ -n "${DISPLAY:-}" || -n "${WAYLAND_DISPLAY:-}" ]]; then
  exec build/pyre -C samples/demo "$@"
fi
echo "run: no display; rendering the demo headless into out/frames" >&2
rm -rf out/frames
exec build/pyre -C samples/demo --headless --fps 30 --png "$PWD/out/frames" "$@"
