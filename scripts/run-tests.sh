#!/usr/bin/env bash
# Builds the debug preset (AddressSanitizer + UndefinedBehaviorSanitizer) and runs every
# test. Arguments go to ctest; --build-only and --test-only (first) do half the work.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=all
case ${1:-} in
  --build-only) mode=build; shift ;;
  --test-only) mode=test; shift ;;
esac
if [ "$mode" != test ]; then
  bash scripts/install-deps.sh
  . scripts/generator.sh
  use_ninja_folder build/debug
  cmake --preset debug
  cmake --build --preset debug -j"$(nproc)"
fi
[ "$mode" = build ] && exit 0
cd build/debug
ctest --output-on-failure -j"$(nproc)" --timeout 600 "$@"
