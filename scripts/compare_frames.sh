#!/usr/bin/env bash
# Renders the same production times with two driftwane binaries (deterministic mode, offscreen) and
# prints the PSNR of every pair of frames: the start, middle and end of every screen of the schedule.
#   scripts/compare_frames.sh OLD_BINARY NEW_BINARY [FOLDER]
# The frames are kept in FOLDER (default: a temporary folder, removed afterwards). MIN_DB (default 45)
# is the bar: the exit status is 1 when any pair is below it. Identical frames print "identical".
# ONLY (an extended regular expression, say '^(07|08)_') limits the frames to matching names.
set -euo pipefail
if [ $# -lt 2 ]; then
  sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
old=$1
new=$2
min_db=${MIN_DB:-45}
if [ $# -ge 3 ]; then
  work=$3
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
command -v ffmpeg >/dev/null || { echo "compare_frames: ffmpeg is needed for the PSNR" >&2; exit 2; }

# Bars per schedule position (1.92 s each), as the director's schedule holds them.
bars=(0 1 1 1 24 4 4 8 8 8 4 4 2 8 8 4 4 16 7 2 8)
names=()
times=()
begin=0
for i in "${!bars[@]}"; do
  length=$(awk -v b="${bars[$i]}" 'BEGIN { printf "%.4f", b * 1.92 }')
  if [ "${bars[$i]}" -gt 0 ]; then
    for where in start middle end; do
      case $where in
        start) t=$(awk -v a="$begin" 'BEGIN { printf "%.4f", a + 0.05 }') ;;
        middle) t=$(awk -v a="$begin" -v l="$length" 'BEGIN { printf "%.4f", a + l / 2 }') ;;
        end) t=$(awk -v a="$begin" -v l="$length" 'BEGIN { printf "%.4f", a + l - 0.05 }') ;;
      esac
      name=$(printf '%02d_%s' "$i" "$where")
      if [ -n "${ONLY:-}" ] && ! [[ $name =~ $ONLY ]]; then continue; fi
      names+=("$name")
      times+=("$t")
    done
  fi
  begin=$(awk -v a="$begin" -v l="$length" 'BEGIN { printf "%.4f", a + l }')
done

render() {
  local binary=$1 side=$2
  local args=()
  mkdir -p "$work/$side"
  for k in "${!names[@]}"; do args+=(--screenshot "${times[$k]}:$work/$side/${names[$k]}.png"); done
  SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy DRIFTWANE_NO_DIALOGS=1 "$binary" "${args[@]}" >/dev/null
}
render "$old" old
render "$new" new

failed=0
worst=inf
printf '%-12s %9s  %s\n' frame seconds PSNR
for k in "${!names[@]}"; do
  a="$work/old/${names[$k]}.png"
  b="$work/new/${names[$k]}.png"
  ffmpeg -v error -y -i "$a" -f rawvideo -pix_fmt rgb24 "$work/a.rgb"
  ffmpeg -v error -y -i "$b" -f rawvideo -pix_fmt rgb24 "$work/b.rgb"
  if cmp -s "$work/a.rgb" "$work/b.rgb"; then
    db=identical
  else
    db=$(ffmpeg -hide_banner -i "$a" -i "$b" -lavfi "[0:v]format=rgb24[x];[1:v]format=rgb24[y];[x][y]psnr" -f null - 2>&1 |
      sed -n 's/.*PSNR.* average:\([0-9.inf]*\).*/\1/p' | tail -1)
    if awk -v d="$db" -v m="$min_db" 'BEGIN { exit !(d + 0 < m) }'; then failed=1; fi
    if [ "$worst" = inf ] || awk -v d="$db" -v w="$worst" 'BEGIN { exit !(d + 0 < w + 0) }'; then worst=$db; fi
  fi
  printf '%-12s %9s  %s\n' "${names[$k]}" "${times[$k]}" "$db"
done
rm -f "$work/a.rgb" "$work/b.rgb"
echo "lowest PSNR: $worst dB (bar $min_db dB)"
exit $failed
