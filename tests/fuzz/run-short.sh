#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in a build folder of their own and runs each
# fuzzer for a short while (default 20 s each). Usage:
#   tests/fuzz/run-short.sh [seconds]
# Exits non-zero when the build fails or a fuzzer finds a crash, leak or hang.
set -euo pipefail
seconds=${1:-20}
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build/fuzz"
. "$root/scripts/generator.sh"
use_ninja_folder "$build"
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -gline-tables-only -DNDEBUG" \
  -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link" -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" \
  -DGV_FUZZ=ON -DGV_SANITIZE=ON -DGV_DEBUG_LOG=OFF -DGV_BUILD_BENCH=OFF >/dev/null
# (Line tables are all a crash report needs; full debug information would cost a third
# more compile time.)
# Every fuzz_* target of tests/fuzz (and what it links) is built; each one found is run
# on its seeds in tests/fuzz/corpus/<name without fuzz_>.
jobs=${GV_JOBS:-$(nproc)}
ninja -C "$build" -j"$jobs" tests/fuzz/all >/dev/null
# The fuzzers run side by side, one a core; each one's output goes to its own log, which
# is printed when it finds something.
run_one() {
  program=$1
  target=${program##*/fuzz_}
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  # The seeds stay in the source tree; new inputs go into the build folder.
  if "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$build/$target-" \
      "$corpus" "$root/tests/fuzz/corpus/$target" >"$build/$target.log" 2>&1; then
    echo "fuzz_$target: clean ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$build/$target.log" | grep -o '[0-9]*$') runs)"
  else
    echo "fuzz_$target: FAILED" >&2
    cat "$build/$target.log" >&2
    return 1
  fi
}
export build root seconds
export -f run_one 2>/dev/null || true
found=0
for program in "$build"/tests/fuzz/fuzz_*; do
  [ -x "$program" ] && found=$((found + 1))
done
[ "$found" -gt 0 ] || { echo "no fuzz targets were built" >&2; exit 1; }
ls "$build"/tests/fuzz/fuzz_* | while read -r p; do [ -x "$p" ] && echo "$p"; done |
  xargs -P "$jobs" -I{} bash -c 'run_one "$1"' _ {}
