#!/usr/bin/env bash
# Sets up the machine, builds the player and plays the bundled sample demo.
# With no display the demo is rendered headless into PNG frames.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build -DPYRE_TESTS=OFF -DPYRE_BENCH=OFF
exec build/pyre "$@"
