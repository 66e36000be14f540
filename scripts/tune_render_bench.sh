#!/usr/bin/env bash
# The shipped song's `driftwane-tune render` (one render with the mix report) against the production's
# own `--render-audio`, pinned to one processor, runs alternated: wall time and peak RSS of each run,
# and CPU time (user + system, steadier than wall time when the processor is shared), then the
# medians and their ratios. Run it on a quiet machine for figures worth comparing.
#   scripts/tune_render_bench.sh [BUILD]          (default build)
# Settings by environment: RUNS=5, CORE=0 (the processor both are pinned to).
set -euo pipefail
build=${1:-build}
runs=${RUNS:-5}
core=${CORE:-0}
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/tools/tune/driftwane-tune" build "$here/assets/tune/driftwane.song" -o "$work/song.bin" >/dev/null 2>&1

# Prints "wall_seconds kilobytes cpu_seconds" of one pinned run of the command.
timed() {
  /usr/bin/time -f '%e %M %U %S' -o "$work/time" taskset -c "$core" "$@" >"$work/out" 2>/dev/null
  awk '{ printf "%s %s %.2f\n", $1, $2, $3 + $4 }' "$work/time"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

echo "# $(date -u '+%F %T') UTC, core $core, $runs runs each, load $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-4s %-14s %8s %8s %8s\n' run program wall_s cpu_s rss_MB
: >"$work/render_audio"
: >"$work/tune_render"
for run in $(seq "$runs"); do
  rm -f "$work/a.wav" "$work/b.wav"
  read -r s kb cpu < <(timed "$build/app/driftwane" --render-audio "$work/a.wav")
  echo "$s $kb $cpu" >>"$work/render_audio"
  printf '%-4s %-14s %8s %8s %8.1f\n' "$run" render-audio "$s" "$cpu" "$(echo "$kb / 1024" | bc -l)"
  read -r s kb cpu < <(timed "$build/tools/tune/driftwane-tune" render "$work/song.bin" -o "$work/b.wav")
  echo "$s $kb $cpu" >>"$work/tune_render"
  printf '%-4s %-14s %8s %8s %8.1f\n' "$run" tune-render "$s" "$cpu" "$(echo "$kb / 1024" | bc -l)"
done
grep -q 'loudness' "$work/out" || { echo "tune render printed no loudness line" >&2; exit 1; }
a=$(cut -d' ' -f1 "$work/render_audio" | median)
b=$(cut -d' ' -f1 "$work/tune_render" | median)
ca=$(cut -d' ' -f3 "$work/render_audio" | median)
cb=$(cut -d' ' -f3 "$work/tune_render" | median)
rss=$(cut -d' ' -f2 "$work/tune_render" | sort -n | tail -1)
printf 'median wall: render-audio %.2f s, tune render %.2f s, ratio %.3f\n' "$a" "$b" "$(echo "$b / $a" | bc -l)"
printf 'median cpu:  render-audio %.2f s, tune render %.2f s, ratio %.3f\n' "$ca" "$cb" "$(echo "$cb / $ca" | bc -l)"
printf 'tune render peak RSS %.1f MB\n' "$(echo "$rss / 1024" | bc -l)"
