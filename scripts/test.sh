#!/usr/bin/env bash
# Sets up the machine, builds everything and runs the whole test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build -DPYRE_TESTS=ON -DPYRE_BENCH=ON
# Rendering tests use Mesa's software rasteriser through SDL's offscreen driver.
export SDL_VIDEODRIVER=offscreen LIBGL_ALWAYS_SOFTWARE=1
ctest --test-dir build --output-on-failure --parallel "$(nproc)"
