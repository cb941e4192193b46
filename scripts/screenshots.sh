#!/usr/bin/env bash
# Builds the release game tree (when needed), plays the game headless by keys with the
# autoplay shim and writes the README's screenshots into docs/screens/ (each scaled down
# and compressed to under 200 KB).
#
# The shim is the shared tool autoplay.c of the shared/tools/ folder beside the checkout
# (../shared, or ../../shared for a worktree one folder deeper; AUTOPLAY_SOURCE overrides
# the path); it and the PNG shrinker are compiled into the build folder. The run uses a
# documents folder of its own, so it starts a new career and touches no saves.
# JOBS sets the number of build jobs; KEEP_RAW=1 keeps the full-size pictures in the
# build folder's screenshots/ folder.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build/release
shim_source=${AUTOPLAY_SOURCE:-}
if [ -z "$shim_source" ]; then
  for candidate in "$root/../shared/tools/autoplay.c" "$root/../../shared/tools/autoplay.c"; do
    if [ -f "$candidate" ]; then shim_source=$candidate; break; fi
  done
fi
if [ ! -f "$shim_source" ]; then
  echo "screenshots.sh: the autoplay shim autoplay.c is not in ../shared/tools (set AUTOPLAY_SOURCE)" >&2
  exit 1
fi

bash scripts/install-deps.sh
. scripts/generator.sh
use_ninja_folder build/release
cmake --preset release -DGV_BUILD_TESTS=OFF -DGV_BUILD_BENCH=OFF >/dev/null
cmake --build --preset release -j"${JOBS:-$(nproc)}" --target game_tree

gcc -O2 -shared -fPIC "$shim_source" -o "$build/autoplay.so" $(pkg-config --cflags --libs sdl2) -ldl -lpng
gcc -O2 -Wall -Wextra scripts/pngshrink.c -o "$build/pngshrink" $(pkg-config --cflags --libs libpng)

raw=$build/screenshots
rm -rf "$raw"
mkdir -p "$raw" "$root/docs/screens"

# Each run plays a new career with a documents folder of its own.
play_game() {
  rm -rf "$raw/documents" "$raw/runtime"
  mkdir -p "$raw/documents" "$raw/runtime"
  chmod 700 "$raw/runtime"
  (cd "$build/game/pc/bin" &&
    XDG_DOCUMENTS_DIR="$raw/documents" XDG_RUNTIME_DIR="$raw/runtime" \
    SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null AUTOPLAY="$1" \
    LD_PRELOAD="$build/autoplay.so" ./gravonne) 2>&1 | grep -E "^AUTOPLAY|ERROR" || true
}

# Frames count presented pictures (tuned on a software-rendered run at about 30 to 40
# frames a second, one game at a time). Both runs skip the logos, begin a new career with
# the next driver to the right, type a name and choose "Play", which starts the opening
# mission (its story skipped by the four presses of select).
career="\
40 key Escape; 80 key Escape; 120 key Escape; 160 key Escape; \
600 key Return; 900 key Return; 1100 key Right; 1250 key Return; \
1350 type trucker; 1450 key Return; \
1750 key Return; \
2100 key Return; 2150 key Return; 2200 key Return; 2250 key Return"

# The first run shows the title and the driver select; then the throttle is held straight
# up the road from the mission's start (the camera key picks the chase view behind the
# truck) into Calder Wharf, the town on that road, and the career's first trading post
# opens (its first-visit tip closed).
play=${SCREENSHOTS_AUTOPLAY:-"$career; 450 shot $raw/title.png; 1200 shot $raw/drivers.png; \
2400 down Up; 2450 key C; 2560 shot $raw/drive.png; 2640 shot $raw/town.png; 2760 up Up; \
3150 key Return; 3350 shot $raw/post.png; 3360 exit"}
play_game "$play"

# The roadside encounter the opening drive meets first: the mission's police chase, whose
# cars drive up and down the main road ahead of the truck's start. Once the drive has
# surely begun, the truck is driven up its road and held on the brake and handbrake where
# the road meets the main road; the police cars come up to it with their lights flashing
# to pull it over. (The game's clock is the wall clock, so how far the truck gets and when
# the cars come depend on the frame rate: look at the picture.)
encounter=${SCREENSHOTS_ENCOUNTER:-"$career; \
2650 down Up; 2720 up Up; 2721 down Down; 2721 down Space; 3000 up Down; 3000 up Space; \
3700 shot $raw/encounter.png; 3710 exit"}
play_game "$encounter"

status=0
for name in title drivers drive town post encounter; do
  if [ -f "$raw/$name.png" ]; then
    "$build/pngshrink" "$raw/$name.png" "$root/docs/screens/$name.png" 800 200000 || status=1
  else
    echo "screenshots.sh: $name.png was not taken" >&2
    status=1
  fi
done
[ "${KEEP_RAW:-0}" = 1 ] || rm -rf "$raw"
exit $status
