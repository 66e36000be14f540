#!/usr/bin/env bash
# Builds the Windows program with the MinGW-w64 cross compiler. The programs that generate data at
# build time (atlas, built-in tune, icon and atlas bitmap) run on this machine, so they come from a
# host build first.
#   scripts/build_windows.sh [HOST_BUILD_DIR [WINDOWS_BUILD_DIR]]   (defaults: build-host-tools, build-windows)
# Ends with driftwane.exe and driftwane-windows.zip in the Windows build directory. Its tools find
# the starter library beside them (the zip's patches/) or through DRIFTWANE_PATCHES, never in this
# machine's source tree.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
host=${1:-build-host-tools}
windows=${2:-build-windows}
jobs=$(nproc 2>/dev/null || echo 2)

if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
  echo "build_windows.sh: x86_64-w64-mingw32-g++-posix is missing (Debian package g++-mingw-w64-x86-64-posix)" >&2
  exit 3
fi

if [ ! -f "$host/CMakeCache.txt" ]; then
  cmake -S . -B "$host" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDRIFTWANE_TESTS=OFF -DDRIFTWANE_BENCH=OFF
fi
cmake --build "$host" -j "$jobs" --target driftwane-atlas driftwane-song-tune driftwane-win32-resources

cmake -S . -B "$windows" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DDRIFTWANE_HOST_TOOLS="$(cd "$host" && pwd)" -DDRIFTWANE_TESTS=OFF -DDRIFTWANE_BENCH=OFF \
  -DDRIFTWANE_SOURCE_PATCHES=
cmake --build "$windows" -j "$jobs" --target driftwane driftwane-windows-zip windows-checks windows-ffmpeg-standin
