#!/usr/bin/env bash
# Captures a second around every screen change of the shipped schedule with two driftwane binaries
# (PNG frames and audio.wav, deterministic mode, offscreen) and compares the files byte for byte.
#   scripts/compare_captures.sh OLD_BINARY NEW_BINARY [FOLDER] [-- NEW_ARGS...]
# NEW_ARGS go to the new binary only (say --production FILE). The exit status is 1 when any file
# differs. The frames are kept in FOLDER (default: a temporary folder, removed afterwards).
set -euo pipefail
if [ $# -lt 2 ]; then
  sed -n '2,6p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
old=$1
new=$2
shift 2
work=""
if [ $# -gt 0 ] && [ "$1" != "--" ]; then work=$1; shift; fi
new_args=()
if [ $# -gt 0 ] && [ "$1" = "--" ]; then shift; new_args=("$@"); fi
if [ -z "$work" ]; then
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
mkdir -p "$work"

bars=(0 1 1 1 24 4 4 8 8 8 4 4 2 8 8 4 4 16 7 2 8)
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy DRIFTWANE_NO_DIALOGS=1
total=0
differ=0
end=0
for i in "${!bars[@]}"; do
  end=$((end + bars[i]))
  [ "${bars[$i]}" -gt 0 ] || continue
  [ "$i" -lt $((${#bars[@]} - 1)) ] || break
  from=$(awk -v b="$end" 'BEGIN { printf "%.4f", b * 1.92 - 0.5 }')
  to=$(awk -v b="$end" 'BEGIN { printf "%.4f", b * 1.92 + 0.5 }')
  name=$(printf 'change_%02d' "$i")
  rm -rf "$work/old/$name" "$work/new/$name"
  mkdir -p "$work/old" "$work/new"
  "$old" --capture "$work/old/$name" --from "$from" --to "$to" --jobs 1 >/dev/null 2>&1
  "$new" "${new_args[@]}" --capture "$work/new/$name" --from "$from" --to "$to" --jobs 1 >/dev/null 2>&1
  count=0
  bad=0
  for f in "$work/old/$name"/*; do
    count=$((count + 1))
    cmp -s "$f" "$work/new/$name/$(basename "$f")" || bad=$((bad + 1))
  done
  [ "$(ls "$work/new/$name" | wc -l)" -eq "$count" ] || bad=$((bad + 1))
  printf '%s  %s..%s s  %d files  %s\n' "$name" "$from" "$to" "$count" "$([ $bad -eq 0 ] && echo identical || echo "$bad differ")"
  total=$((total + count))
  differ=$((differ + bad))
done
echo "compare_captures: $total files, $differ differ"
[ "$differ" -eq 0 ]
