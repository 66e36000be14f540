#!/usr/bin/env bash
# Frame time of every screen for two builds of the director benchmark, run alternately screen by
# screen on a machine whose load drifts: ROUNDS runs of each, the median over the runs of each
# run's median frame time per screen (the benchmark's own three repetitions: the first one also
# pays for building the programs' code in a build that does not warm them up), the ratio old / new,
# and the worst and median screens of each side.
#   scripts/compare_screens.sh ROUNDS OLD_BENCH NEW_BENCH
#   LP_NUM_THREADS=2 scripts/compare_screens.sh 5 /path/old/bench_director_bench build/bench/bench_director_bench
# LP_NUM_THREADS (llvmpipe's rasterizer threads) is passed through; the programs are not pinned.
# TIME=cpu compares the main thread's processor time instead of real time: with LP_NUM_THREADS=0
# the rasterizer runs on that thread, so this is a frame's whole work, steadier than real time on a
# machine that other jobs load. SCREENS="0 2 20" limits the run to those screens.
set -euo pipefail
if [ $# -lt 3 ]; then
  sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
rounds=$1
old=$2
new=$3
column=3
[ "${TIME:-real}" = cpu ] && column=4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
screens=${SCREENS:-$(SDL_VIDEODRIVER=offscreen "$old" --benchmark_list_tests 2>/dev/null | sed -n 's|^draw_screen/\([0-9]*\)/.*|\1|p')}
# Screen by screen, old then new, so that a change in the machine's load hits both sides alike.
for r in $(seq "$rounds"); do
  for screen in $screens; do
    for side in old new; do
      program=$old
      [ "$side" = new ] && program=$new
      SDL_VIDEODRIVER=offscreen DRIFTWANE_NO_DIALOGS=1 "$program" --benchmark_filter="draw_screen/$screen/" \
        --benchmark_format=csv 2>/dev/null | grep '^"draw_screen/.*_median"' |
        awk -F, -v side="$side" -v column="$column" '{ split($1, n, "/"); print side, n[2], $column }' >> "$work/times"
    done
  done
done
echo "llvmpipe threads: ${LP_NUM_THREADS:-one per core}; $rounds runs each, median ms per frame (${TIME:-real} time)"
awk '
  { t[$1, $2, ++n[$1, $2]] = $3; if (!($2 in seen)) { seen[$2] = 1; list[++count] = $2 } }
  function median(side, s,   k, m, i, j, v, a) {
    m = n[side, s]
    for (i = 1; i <= m; i++) a[i] = t[side, s, i]
    for (i = 2; i <= m; i++) { v = a[i]; for (j = i - 1; j >= 1 && a[j] > v; j--) a[j + 1] = a[j]; a[j + 1] = v }
    return m % 2 ? a[(m + 1) / 2] : (a[m / 2] + a[m / 2 + 1]) / 2
  }
  END {
    printf "%-8s %10s %10s %7s\n", "screen", "old ms", "new ms", "ratio"
    for (k = 1; k <= count; k++) {
      s = list[k]
      o[s] = median("old", s); w[s] = median("new", s)
      printf "%-8d %10.2f %10.2f %7.2f\n", s, o[s], w[s], o[s] / w[s]
      if (k == 1 || o[s] > worst_old) worst_old = o[s]
      if (k == 1 || w[s] > worst_new) worst_new = w[s]
      if (k == 1 || o[s] / w[s] < least) least = o[s] / w[s]
      os[k] = o[s]; ns[k] = w[s]
    }
    for (i = 2; i <= count; i++) { v = os[i]; for (j = i - 1; j >= 1 && os[j] > v; j--) os[j + 1] = os[j]; os[j + 1] = v }
    for (i = 2; i <= count; i++) { v = ns[i]; for (j = i - 1; j >= 1 && ns[j] > v; j--) ns[j + 1] = ns[j]; ns[j + 1] = v }
    mid = int((count + 1) / 2)
    printf "worst screen  %8.2f %10.2f %7.2f\n", worst_old, worst_new, worst_old / worst_new
    printf "median screen %8.2f %10.2f %7.2f\n", os[mid], ns[mid], os[mid] / ns[mid]
    printf "least gain on one screen: %.2f\n", least
  }' "$work/times"
