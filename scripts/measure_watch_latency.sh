#!/bin/bash
# Save-to-heard latency of driftwane-tune play --watch on a copy of the shipped song, on SDL's disk
# sound driver (which consumes audio at the pace of a sound card): the song is saved N times, a bar
# apart, and the tool's own figures are printed (rebuild time, milliseconds from the save until the
# new version is heard). Usage: scripts/measure_watch_latency.sh [BUILD] [N] [--now]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
count=${2:-8}
now=${3:-}  # "--now": switch at once instead of at the next bar
work=$(mktemp -d)
trap 'kill "$player" 2>/dev/null || true; rm -rf "$work"' EXIT
cp -r assets/tune/driftwane.song assets/tune/patches "$work/"
for i in $(seq 1 5); do /usr/bin/time -f "build %e s" "$build/tools/tune/driftwane-tune" build "$work/driftwane.song" -o "$work/t.bin" >/dev/null; done 2>&1 | sort | head -1
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/capture.raw" "$build/tools/tune/driftwane-tune" play "$work/driftwane.song" --watch $now \
    2>"$work/stderr.txt" </dev/null &
player=$!
sleep 2
for i in $(seq 1 "$count"); do
    printf '# saved %d\n' "$i" >> "$work/driftwane.song"
    sleep 2.5
done
kill "$player"
wait "$player" 2>/dev/null || true
grep "heard from bar" "$work/stderr.txt" | sed 's/^driftwane-tune: //'
