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
cmake --build "$build" --target fuzz_script_reader fuzz_archive_loader fuzz_text_table fuzz_gfs_load \
  fuzz_world_records fuzz_sample_archive fuzz_font_picture fuzz_bindings_load fuzz_world_trade fuzz_speech_bank \
  -j"${GV_JOBS:-4}"
for target in script_reader archive_loader text_table gfs_load world_records sample_archive font_picture bindings_load world_trade speech_bank; do
  corpus="$build/corpus/$target"
  mkdir -p "$corpus"
  # The seeds stay in the source tree; new inputs go into the build folder.
  "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$build/"  "$corpus" "$root/tests/fuzz/corpus/$target"
done
