#!/bin/sh
# Builds the libFuzzer targets with clang in a build folder of their own and runs each
# fuzzer for a short while (default 20 s each). Usage:
#   tests/fuzz/run-short.sh [seconds]
# Exits non-zero when the build fails or a fuzzer finds a crash, leak or hang.
set -eu
seconds=${1:-20}
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build/fuzz"
cmake -S "$root" -B "$build" -G "Unix Makefiles" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link" -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" \
  -DGV_FUZZ=ON -DGV_SANITIZE=ON -DGV_DEBUG_LOG=OFF -DGV_BUILD_BENCH=OFF >/dev/null
# Every fuzz_* target of tests/fuzz (and what it links) is built; each one found is run
# on its seeds in tests/fuzz/corpus/<name without fuzz_>.
make -C "$build/tests/fuzz" -j"${GV_JOBS:-4}" >/dev/null
found=0
for program in "$build"/tests/fuzz/fuzz_*; do
  [ -x "$program" ] || continue
  found=$((found + 1))
  target=${program##*/fuzz_}
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  # The seeds stay in the source tree; new inputs go into the build folder.
  "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$build/"  "$corpus" "$root/tests/fuzz/corpus/$target"
done
[ "$found" -gt 0 ] || { echo "no fuzz targets were built" >&2; exit 1; }
