#!/usr/bin/env bash
# Builds the game and its demo data (the release preset's game tree, without the test
# programs and benchmarks) and starts the game. Arguments go to the game.
# JOBS sets the number of build jobs (default: one per available core).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
. scripts/generator.sh
use_ninja_folder build/release
cmake --preset release -DGV_BUILD_TESTS=OFF -DGV_BUILD_BENCH=OFF >/dev/null
cmake --build --preset release -j"${JOBS:-$(nproc)}" --target game_tree
exec build/release/game/pc/bin/gravonne "$@"
