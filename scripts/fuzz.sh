#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang and libFuzzer (in build-fuzz/) and runs each for
# SECONDS (default 60), all at once, one process each. Every target starts from its seed corpus in
# tests/fuzz/corpus/ plus what earlier runs kept in build-fuzz/fuzz-corpus/; inputs that crash go to
# build-fuzz/fuzz-findings/. Prints each target's executions and findings; exit 1 when any found.
# Add a finding to tests/fuzz/corpus/<target>/ once its fault is mended: the ordinary build replays
# the corpus as a test.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
targets=(tune_image song_text patch_text midi_round_trip production_text)
if ! command -v clang++ >/dev/null; then
  echo "fuzz.sh: clang++ is not installed (scripts/packages.txt lists clang and libclang-rt-14-dev)" >&2
  exit 2
fi
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDRIFTWANE_FUZZ=ON \
  -DDRIFTWANE_BENCH=OFF >/dev/null
cmake --build build-fuzz -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

mkdir -p build-fuzz/fuzz-findings
touch build-fuzz/fuzz-started  # findings of earlier runs stay, but are not counted again
pids=()
for t in "${targets[@]}"; do
  mkdir -p "build-fuzz/fuzz-corpus/$t"
  build-fuzz/tests/fuzz/"fuzz_$t" -max_total_time="$seconds" -max_len=65536 -print_final_stats=1 \
    -artifact_prefix="build-fuzz/fuzz-findings/$t-" "build-fuzz/fuzz-corpus/$t" "tests/fuzz/corpus/$t" \
    >"build-fuzz/fuzz-$t.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
  wait "${pids[$i]}" || status=1
done
for t in "${targets[@]}"; do
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "build-fuzz/fuzz-$t.log" | grep -o '[0-9]*$' || echo "?")
  found=$(find build-fuzz/fuzz-findings -name "$t-*" -newer build-fuzz/fuzz-started | wc -l)
  echo "$t: $runs executions in ${seconds} s, $found findings (log: build-fuzz/fuzz-$t.log)"
done
exit $status
