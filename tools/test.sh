#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer and runs every test.
# On a fresh machine it first installs what the build needs. In CI (CI=true) warnings are errors.
set -euo pipefail
cd "$(dirname "$0")/.."

./tools/install-deps.sh

preset=dev
if [ "${CI:-}" = "true" ]; then
  preset=ci
fi
jobs=$(nproc 2>/dev/null || echo 2)

# No display and no sound card are needed: SDL renders offscreen and plays into a dummy device.
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"

cmake --preset "$preset"
cmake --build --preset "$preset" -j "$jobs"
ctest --preset "$preset" -j "$jobs"
