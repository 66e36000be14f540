#!/usr/bin/env bash
# Capture figures: wall time against the production time captured, CPU time, cores kept busy and
# file size, for the whole run and the heaviest 20 s (130-150 s), at 720p60 and 1080p60, with
# several --jobs. Prints one line per run; run it on a quiet machine for figures worth comparing.
#   scripts/capture_bench.sh [DRIFTWANE]                    (default build/app/driftwane)
# Settings by environment: JOBS="1 2 4 8 $(nproc)", SIZES="1280x720 1920x1080",
# RANGES="130:150 0:241.92", QUALITY=good (or draft, best, lossless), OUT=folder for the videos.
set -euo pipefail
driftwane=${1:-build/app/driftwane}
jobs_list=${JOBS:-"1 2 4 8 $(nproc)"}
sizes=${SIZES:-"1280x720 1920x1080"}
ranges=${RANGES:-"130:150 0:241.92"}
quality=${QUALITY:-good}
out=${OUT:-$(mktemp -d)}
export SDL_VIDEODRIVER=offscreen DRIFTWANE_NO_DIALOGS=1
quality_args=(--quality "$quality")
[ "$quality" = lossless ] && quality_args=(--lossless)

echo "# $(date -u '+%F %T') UTC, $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg), quality $quality"
printf '%-12s %-10s %5s %9s %9s %9s %7s %9s\n' range size jobs wall_s x_duration cpu_s cores file_MB
for range in $ranges; do
  from=${range%:*}
  to=${range#*:}
  duration=$(awk "BEGIN { print $to - $from }")
  for size in $sizes; do
    for jobs in $jobs_list; do
      file="$out/bench-${from}-${to}-${size}-j${jobs}.mp4"
      rm -f "$file"
      TIMEFORMAT='%R %U %S'
      times=$( { time "$driftwane" --capture "$file" --from "$from" --to "$to" --size "$size" --fps 60 \
                   --jobs "$jobs" "${quality_args[@]}" 2> "$out/log.txt" > /dev/null; } 2>&1 ) ||
        { echo "capture failed: $(tail -2 "$out/log.txt")" >&2; exit 1; }
      read -r wall user sys <<< "$times"
      bytes=$(stat -c %s "$file")
      awk -v r="$range" -v s="$size" -v j="$jobs" -v w="$wall" -v u="$user" -v y="$sys" -v d="$duration" -v b="$bytes" \
        'BEGIN { printf "%-12s %-10s %5d %9.1f %9.2f %9.0f %7.1f %9.1f\n", r, s, j, w, w / d, u + y, (u + y) / w, b / 1e6 }'
      [ -n "${KEEP:-}" ] || rm -f "$file"
    done
  done
done
