#!/usr/bin/env bash
# Builds the release game tree (when needed), plays the game headless by keys with the
# autoplay shim and writes the README's screenshots into docs/screens/ (each scaled down
# and compressed to under 200 KB).
#
# The shim is the shared tool ../shared/tools/autoplay.c (AUTOPLAY_SOURCE overrides the
# path); it and the PNG shrinker are compiled into the build folder. The run uses a
# documents folder of its own, so it starts a new career and touches no saves.
# JOBS sets the number of build jobs; KEEP_RAW=1 keeps the full-size pictures in the
# build folder's screenshots/ folder.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build/release
shim_source=${AUTOPLAY_SOURCE:-$root/../shared/tools/autoplay.c}
if [ ! -f "$shim_source" ]; then
  echo "screenshots.sh: the autoplay shim $shim_source is missing (set AUTOPLAY_SOURCE)" >&2
  exit 1
fi

bash scripts/install-deps.sh
cmake --preset release -DGV_BUILD_TESTS=OFF -DGV_BUILD_BENCH=OFF >/dev/null
cmake --build --preset release -j"${JOBS:-$(nproc)}" --target game_tree

gcc -O2 -shared -fPIC "$shim_source" -o "$build/autoplay.so" $(pkg-config --cflags --libs sdl2) -ldl -lpng
gcc -O2 -Wall -Wextra scripts/pngshrink.c -o "$build/pngshrink" $(pkg-config --cflags --libs libpng)

raw=$build/screenshots
rm -rf "$raw"
mkdir -p "$raw/documents" "$raw/runtime" "$root/docs/screens"
chmod 700 "$raw/runtime"

# Frames count presented pictures. The logos are skipped, a new career is begun with the
# second driver, "Play" starts the opening mission (its story skipped), the throttle is
# held to the starting town and its trading post.
play=${SCREENSHOTS_AUTOPLAY:-"\
40 key Escape; 80 key Escape; 120 key Escape; \
400 shot $raw/title.png; 410 key Return; \
600 key Return; \
800 key Right; 900 shot $raw/drivers.png; 910 key Return; \
1000 type trucker; 1100 key Return; \
1400 key Return; \
1800 key Return; 1850 key Return; 1900 key Return; 1950 key Return; \
2100 down Up; 2400 shot $raw/drive.png; 3600 up Up; \
4200 shot $raw/post.png; 4210 exit"}

(cd "$build/game/pc/bin" &&
  XDG_DOCUMENTS_DIR="$raw/documents" XDG_RUNTIME_DIR="$raw/runtime" \
  SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null AUTOPLAY="$play" \
  LD_PRELOAD="$build/autoplay.so" ./gravonne) 2>&1 | grep -E "^AUTOPLAY|ERROR" || true

status=0
for name in title drivers drive post; do
  if [ -f "$raw/$name.png" ]; then
    "$build/pngshrink" "$raw/$name.png" "$root/docs/screens/$name.png" 800 200000 || status=1
  else
    echo "screenshots.sh: $name.png was not taken" >&2
    status=1
  fi
done
[ "${KEEP_RAW:-0}" = 1 ] || rm -rf "$raw"
exit $status
