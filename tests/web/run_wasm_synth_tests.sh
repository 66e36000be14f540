#!/usr/bin/env bash
# The synthesizer's unit tests built by the browser build's compiler (Debian's emscripten) and run
# under node. Skips (exit 77) when emscripten, node or googletest's sources are missing.
#   tests/web/run_wasm_synth_tests.sh BUILD_DIR   (a native build: its programs are the build-time tools)
set -euo pipefail
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
skip() { echo "SKIP: $*"; exit 77; }
command -v emcmake >/dev/null || skip "emscripten is missing (Debian package emscripten)"
command -v node >/dev/null || skip "node is missing (Debian package nodejs)"
[ -f /usr/src/googletest/googletest/src/gtest-all.cc ] || skip "googletest's sources are missing (Debian package googletest)"
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

work=$build/tests/web/wasm-synth
emcmake cmake -S "$root" -B "$work" -G Ninja -DCMAKE_BUILD_TYPE=Release -DDRIFTWANE_WASM_SYNTH_TESTS=ON \
  -DDRIFTWANE_ATLAS_TOOL="$build/tools/atlas/driftwane-atlas" \
  -DDRIFTWANE_BUILTIN_TUNE_TOOL="$build/tools/song_tune/driftwane-song-tune" \
  -DDRIFTWANE_GLSL_ES_TOOL="$build/tools/glsl_es/driftwane-glsl-es" \
  -DDRIFTWANE_PRODUCTION_TOOL="$build/tools/production_embed/driftwane-production-embed" >"$work.log" 2>&1 || { cat "$work.log"; exit 1; }
cmake --build "$work" -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}" --target synth_wasm_tests \
  >>"$work.log" 2>&1 || { cat "$work.log"; exit 1; }
# WebAssembly has no floating-point exception flags: the reverb's clearing of its tail on underflow
# is compiled out there, so its test cannot pass.
cd "$work"
node tests/web/wasm_synth/synth_wasm_tests.js --gtest_filter=-Reverb.UnderflowClearsTheRunningStateAndKeepsTheSettings
