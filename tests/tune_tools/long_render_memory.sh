#!/usr/bin/env bash
# A two-hour song renders in little memory: the mix goes to the file as it is rendered and the
# channels are metered on the way, so the peak resident size stays far below what the sound itself
# takes (1.27 GB here). Also: the 40,000-bar song's bar timing is set up at once, so its first 5 s
# render in a moment. Peak memory and times come from /usr/bin/time -v.
# usage: long_render_memory.sh DRIFTWANE_TUNE EXAMPLES_DIR WORK_DIR
set -u
tune=$(realpath "$1")
examples=$(realpath "$2")
work=$3
rm -rf "$work"
mkdir -p "$work"
cd "$work" || exit 1
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
song() {  # song NAME BARS: a kick on every half bar at 125 bpm (1.92 s a bar)
  cat >"$1.song" <<SONG
ticks_per_beat 144
tempo 125
rows_per_beat 4
patches $examples/patches
channel 10 program=kick cc7=72
pattern beat channel 10
0   C2:127/2
8   C2:100/2
bar 0-$(($2 - 1)): beat
end $2
SONG
  "$tune" build "$1.song" -o "$1.bin" >/dev/null || fail "building $1"
}
peak_kb() { sed -n 's/.*Maximum resident set size (kbytes): //p' "$1"; }

song two_hours 3750  # 7,200 s
/usr/bin/time -v "$tune" render two_hours.bin -o two_hours.wav --tail 0 >render.txt 2>time.txt || fail "render: $(cat time.txt)"
peak=$(peak_kb time.txt)
size=$(stat -c %s two_hours.wav 2>/dev/null || echo 0)
echo "two hours: peak resident $peak KB, WAV $size bytes; $(head -1 render.txt)"
[ "$size" -eq $((44 + 7200 * 44100 * 4)) ] || fail "the WAV holds $size bytes"
[ -n "$peak" ] && [ "$peak" -lt 200000 ] || fail "peak resident size $peak KB (at most 200,000)"
rm -f two_hours.wav

song forty_thousand 40000
/usr/bin/time -v "$tune" render forty_thousand.bin -o first.wav --seconds 5 >render.txt 2>time.txt || fail "40,000 bars: $(cat time.txt)"
echo "40,000 bars, first 5 s: $(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' time.txt) wall, peak $(peak_kb time.txt) KB"

[ "$failures" -eq 0 ] && echo "long render: all passed"
exit $((failures > 0))
