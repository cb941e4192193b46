#!/usr/bin/env bash
# Builds the threaded code (platform events, threads and locks, the archive streaming
# worker, the sound streams' workers) with ThreadSanitizer and runs its tests.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/generator.sh
use_ninja_folder build/tsan
cmake --preset tsan
cmake --build --preset tsan -j"$(nproc)"
cd build/tsan
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}" \
  ctest --output-on-failure -j"$(nproc)" --timeout 600 "$@"
