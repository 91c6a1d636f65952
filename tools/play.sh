#!/usr/bin/env bash
# Builds the game (optimised) and runs it; arguments are passed to the game (see --help).
# On a fresh machine it first installs what the build needs.
set -euo pipefail
cd "$(dirname "$0")/.."

./tools/install-deps.sh >&2
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset release >&2
cmake --build --preset release --target orra -j "$jobs" >&2
exec build/release/app/orra "$@"
