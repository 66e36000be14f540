#!/usr/bin/env bash
# Builds the production for web browsers with Debian's emscripten. The programs that generate data
# at build time (atlas, built-in tune, the shaders' GLSL ES texts) run on this machine, so they come
# from a host build first.
#   scripts/build_web.sh OUTDIR [HOST_BUILD_DIR [WEB_BUILD_DIR]]   (defaults: build-host-tools, build-web)
# OUTDIR then holds index.html, driftwane.js and driftwane.wasm, and nothing else: serve it from any
# static web server.
set -euo pipefail
if [ $# -lt 1 ]; then
  echo "usage: scripts/build_web.sh OUTDIR [HOST_BUILD_DIR [WEB_BUILD_DIR]]" >&2
  exit 2
fi
out=$1
mkdir -p "$out"
out=$(cd "$out" && pwd)
cd "$(dirname "$0")/.."
root=$(pwd)
host=${2:-build-host-tools}
web=${3:-build-web}
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}

if ! command -v emcmake >/dev/null || ! command -v emcc >/dev/null; then
  echo "build_web.sh: emscripten is missing (Debian package emscripten)" >&2
  exit 3
fi
# Debian's emscripten finds its node modules only through NODE_PATH.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

if [ ! -f "$host/CMakeCache.txt" ]; then
  cmake -S . -B "$host" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDRIFTWANE_TESTS=OFF -DDRIFTWANE_BENCH=OFF
fi
cmake --build "$host" -j "$jobs" --target driftwane-atlas driftwane-song-tune driftwane-glsl-es driftwane-production-embed
host=$(cd "$host" && pwd)

# A production of your own instead of the shipped one: DRIFTWANE_PRODUCTION=FILE and
# DRIFTWANE_BUILTIN_SONG=SONG in the environment (docs/production.md).
chosen=()
[ -n "${DRIFTWANE_PRODUCTION:-}" ] && chosen+=("-DDRIFTWANE_PRODUCTION=$(realpath "$DRIFTWANE_PRODUCTION")")
[ -n "${DRIFTWANE_BUILTIN_SONG:-}" ] && chosen+=("-DDRIFTWANE_BUILTIN_SONG=$(realpath "$DRIFTWANE_BUILTIN_SONG")")
emcmake cmake -S . -B "$web" -G Ninja -DCMAKE_BUILD_TYPE=Release "${chosen[@]}" \
  -DDRIFTWANE_ATLAS_TOOL="$host/tools/atlas/driftwane-atlas" \
  -DDRIFTWANE_BUILTIN_TUNE_TOOL="$host/tools/song_tune/driftwane-song-tune" \
  -DDRIFTWANE_GLSL_ES_TOOL="$host/tools/glsl_es/driftwane-glsl-es" \
  -DDRIFTWANE_PRODUCTION_TOOL="$host/tools/production_embed/driftwane-production-embed" >/dev/null
cmake --build "$web" -j "$jobs" --target driftwane

rm -f "$out/index.html" "$out/driftwane.js" "$out/driftwane.wasm"
cp "$root/platform/web/index.html" "$out/index.html"
cp "$web/app/driftwane.js" "$web/app/driftwane.wasm" "$out/"
echo "build_web.sh: $out holds index.html, driftwane.js and driftwane.wasm"
