#!/usr/bin/env bash
# Builds the release preset, assembles the game tree with the demo data and starts the game.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release
cmake --build --preset release -j"$(nproc)"
exec build/release/game/pc/bin/gravonne "$@"
