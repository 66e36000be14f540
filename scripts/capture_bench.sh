#!/usr/bin/env bash
# Capture figures: wall time against the production time captured, CPU time, cores kept busy and
# file size, for the heaviest 20 s (130-150 s) and the whole run, at 720p60 and 1080p60, with
# --jobs 1, 4 and one per processor. Prints one line per run, with the load average when it began;
# run it on a quiet machine for figures worth comparing.
#   scripts/capture_bench.sh [DRIFTWANE]                    (default build/app/driftwane)
# Settings by environment: JOBS="1 4 $(nproc)", SIZES="1280x720 1920x1080",
# RANGES="130:150 0:241.92", QUALITY=good (or draft, best, lossless), OUT=folder for the videos,
# KEEP=1 keeps them.
set -euo pipefail
driftwane=${1:-build/app/driftwane}
jobs_list=${JOBS:-"1 4 $(nproc)"}
sizes=${SIZES:-"1280x720 1920x1080"}
ranges=${RANGES:-"130:150 0:241.92"}
quality=${QUALITY:-good}
if [ -n "${OUT:-}" ]; then
  out=$OUT
  mkdir -p "$out"
else
  out=$(mktemp -d)
  trap 'rm -rf "$out"' EXIT
fi
export SDL_VIDEODRIVER=offscreen DRIFTWANE_NO_DIALOGS=1
quality_args=(--quality "$quality")
[ "$quality" = lossless ] && quality_args=(--lossless)

echo "# $(date -u '+%F %T') UTC, $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg), quality $quality"
printf '%-12s %-10s %5s %9s %10s %9s %7s %9s %6s\n' range size jobs wall_s x_duration cpu_s cores file_MB load
for range in $ranges; do
  from=${range%:*}
  to=${range#*:}
  duration=$(awk "BEGIN { print $to - $from }")
  for size in $sizes; do
    for jobs in $jobs_list; do
      file="$out/bench-${from}-${to}-${size}-j${jobs}.mp4"
      rm -f "$file"
      load=$(cut -d' ' -f1 /proc/loadavg)
      TIMEFORMAT='%R %U %S'
      times=$( { time "$driftwane" --capture "$file" --from "$from" --to "$to" --size "$size" --fps 60 \
                   --jobs "$jobs" "${quality_args[@]}" 2> "$out/log.txt" > /dev/null; } 2>&1 ) ||
        { echo "capture failed: $(tail -2 "$out/log.txt")" >&2; exit 1; }
      read -r wall user sys <<< "$times"
      bytes=$(stat -c %s "$file")
      awk -v r="$range" -v s="$size" -v j="$jobs" -v w="$wall" -v u="$user" -v y="$sys" -v d="$duration" -v b="$bytes" \
        -v l="$load" 'BEGIN { printf "%-12s %-10s %5d %9.1f %10.2f %9.0f %7.1f %9.1f %6s\n", r, s, j, w, w / d, u + y,
                                    (u + y) / w, b / 1e6, l }'
      [ -n "${KEEP:-}" ] || rm -f "$file"
    done
  done
done
