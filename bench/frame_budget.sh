#!/bin/sh
# Runs the frame-budget bench (a release build's bench/frame_budget_bench) with the
# scenery at the highest detail (the default of a device with vertex shaders), without
# the scenery, and with it at the lowest detail, each twice, pinned to cores 2-7 (cores
# 0-1 are kept for other timing runs). One line a run.
#   bench/frame_budget.sh [build/release] [seconds]
set -e
build=${1:-build/release}
seconds=${2:-60}
bench="$build/bench/frame_budget_bench"
for args in "--detail high" "--no-scenery" "--detail low"; do
  for run in 1 2; do
    # shellcheck disable=SC2086
    taskset -c 2-7 "$bench" --seconds "$seconds" $args 2>/dev/null | grep -E "^(frame budget|the journey)" || true
  done
done
