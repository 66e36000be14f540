#!/usr/bin/env bash
# Installs what is missing, builds everything in build/ and runs every test with ctest. In CI (or
# with DRIFTWANE_SANITIZERS=1) the platform-free tests run again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and the audio-thread tests under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install_deps.sh
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$jobs"
# The Windows program, cross-compiled with the build-time tools of build/; its windows_ tests run it
# under Wine (they skip when the cross build or Wine is missing).
if command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
  scripts/build_windows.sh build build-windows
fi
# The Debian package (about 30 s on 15 cores), which ctest's packaging_deb installs into a fresh
# root and runs from there.
scripts/build_package.sh build-package
# The browser build is made and tested by ctest's web_browser (it skips without emscripten,
# chromium, node or playwright-core).
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 600

if [ "${CI:-}" = "true" ] || [ "${DRIFTWANE_SANITIZERS:-0}" = "1" ]; then
  # Pass 1: the platform-free suites, the director's logic and the shell, with leak checks. The
  # end-to-end runs stay out (they start the program itself and would only be slow here), and so do
  # the counting-allocator tests, whose own operator new cannot share the process with the checker's,
  # the 2 h render's memory figure (a measure of the Release build) and the plugin in Ardour (a host
  # that cannot load a plugin built with the checker).
  # Pass 2: the suites that draw through Mesa, whose driver keeps allocations the leak checker cannot
  # attribute: memory errors are still caught, leaks are not reported.
  gl_suites='Render|^gl[._]|^shaders|app_capture[.]whole'
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDRIFTWANE_SANITIZE=ON -DDRIFTWANE_BENCH=OFF
  cmake --build build-asan -j "$jobs"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 900 \
      -R '^(synth|speech|music|audio|director|production|app|assets|tune|lv2|fuzz|sync)[._]' -E "e2e|live|Allocation|long_render_memory|ardour_export|$gl_suites"
  ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 900 -R "$gl_suites"

  # The fuzz targets built with clang and libFuzzer, each run a fixed number of times from its
  # corpus (scripts/fuzz.sh runs them for longer).
  if command -v clang++ >/dev/null; then
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDRIFTWANE_FUZZ=ON \
      -DDRIFTWANE_BENCH=OFF
    cmake --build build-fuzz -j "$jobs" --target fuzz_tune_image fuzz_song_text fuzz_patch_text fuzz_midi_round_trip fuzz_production_text \
      fuzz_sync_stream fuzz_sync_track_file
    ctest --test-dir build-fuzz --output-on-failure --timeout 600 -R '^fuzz[.]'
  fi

  cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDRIFTWANE_TSAN=ON -DDRIFTWANE_BENCH=OFF
  cmake --build build-tsan -j "$jobs" --target audio_tests audio_alloc_tests audio_race_tests
  TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan --output-on-failure --timeout 900 -R '^audio[._]' -E 'e2e|live'
fi
