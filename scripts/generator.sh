# Sourced by the build scripts. The build folders are made with Ninja; a folder that an
# older checkout configured with another generator cannot be reconfigured in place, so it
# is removed (its objects come back from the compiler cache).
use_ninja_folder() {
  local cache="$1/CMakeCache.txt"
  if [ -f "$cache" ] && ! grep -q '^CMAKE_GENERATOR:INTERNAL=Ninja$' "$cache"; then
    echo "$1 was configured with another generator; starting it again with Ninja"
    rm -rf "$1"
  fi
}
