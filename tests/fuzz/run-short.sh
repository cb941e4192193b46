#!/bin/sh
# Builds the libFuzzer targets with clang in a build folder of their own and runs the
# script reader's fuzzer for a short while (default 20 s). Usage:
#   tests/fuzz/run-short.sh [seconds]
# Exits non-zero when the build fails or the fuzzer finds a crash, leak or hang.
set -eu
seconds=${1:-20}
root=$(cd "$(dirname "$0")/../.." && pwd)
build="$root/build/fuzz"
cmake -S "$root" -B "$build" -G "Unix Makefiles" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link" -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" \
  -DGV_FUZZ=ON -DGV_SANITIZE=ON -DGV_DEBUG_LOG=OFF -DGV_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzz_script_reader -j"${GV_JOBS:-4}"
corpus="$build/corpus/script_reader"
mkdir -p "$corpus"
# The seeds stay in the source tree; new inputs go into the build folder.
"$build/tests/fuzz/fuzz_script_reader" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -close_fd_mask=1 -print_final_stats=1 "$corpus" "$root/tests/fuzz/corpus/script_reader"
