#!/usr/bin/env bash
# Compares Google Benchmark programs (two builds of the same benchmark, say) on a machine whose speed
# drifts: the programs run alternately, ROUNDS times each, pinned to one core, and each one's minimum
# and median real time per iteration (in the benchmark's unit) is printed.
#   scripts/compare_bench.sh ROUNDS FILTER PROGRAM...
#   scripts/compare_bench.sh 10 busy old/bench_synth_bench build/bench/bench_synth_bench
# CORE (default 2) picks the core.
set -euo pipefail
if [ $# -lt 3 ]; then
  sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
rounds=$1
filter=$2
shift 2
core=${CORE:-2}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for r in $(seq "$rounds"); do
  i=0
  for program in "$@"; do
    taskset -c "$core" "$program" --benchmark_filter="$filter" --benchmark_min_time=0.5 \
      --benchmark_format=csv 2>/dev/null | grep -v '^name' | cut -d, -f4 >> "$work/$i"
    i=$((i + 1))
  done
done
i=0
for program in "$@"; do
  sort -g "$work/$i" | awk -v name="$program" '{ t[NR] = $1 }
    END { printf "%-50s min %.4g  median %.4g  (%d runs)\n", name, t[1], t[int((NR + 1) / 2)], NR }'
  i=$((i + 1))
done
