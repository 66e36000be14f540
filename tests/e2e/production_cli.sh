#!/usr/bin/env bash
# driftwane --production from the command line: the starter production's capture has its song from
# the first frame (its first screen restarts the music before the sound output exists), its
# screenshots are of its own screens, and a broken production or shader is refused or reported
# with FILE:LINE:.
#   production_cli.sh DRIFTWANE WORK_FOLDER
set -euo pipefail
driftwane=$1
work=$2
here=$(cd "$(dirname "$0")" && pwd)
starter=$here/../../assets/production/starter
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy DRIFTWANE_NO_DIALOGS=1
rm -rf "$work"
mkdir -p "$work"
fail() { echo "production_cli: $*" >&2; exit 1; }

"$driftwane" --production "$starter/starter.production" --capture "$work/cap" --to 2 --jobs 1 --size 400x225 >/dev/null 2>&1 ||
  fail "the capture failed"
frames=$(ls "$work/cap" | grep -c '\.png$')
[ "$frames" -eq 120 ] || fail "120 frames expected, $frames written"
peak=$(sox "$work/cap/audio.wav" -n stat 2>&1 | awk '/Maximum amplitude/ { print $3 }')
awk -v p="$peak" 'BEGIN { exit !(p > 0.05) }' || fail "the capture's sound is silent (peak $peak)"
echo "capture: $frames frames, sound peak $peak"

# A screen of its own: the hello console (blue-grey) at 1 s, the rings shader at 5 s.
"$driftwane" --production "$starter/starter.production" --size 400x225 --screenshot 1:"$work/a.png" \
  --screenshot 5:"$work/b.png" 2>/dev/null || fail "the screenshots failed"
cmp -s "$work/a.png" "$work/b.png" && fail "two screens gave one picture"

# Errors: the production's line and the allowed names; a shader's own line; the program stops or plays on.
mkdir -p "$work/bad"
cp "$starter"/* -r "$work/bad/"
sed -i 's/background = towers/background = tower/' "$work/bad/starter.production"
if "$driftwane" --production "$work/bad/starter.production" --screenshot 1:"$work/c.png" 2>"$work/err.txt"; then
  fail "a production with an unknown background was played"
fi
grep -q "starter.production:[0-9]*: background 'tower' is not one of .*towers" "$work/err.txt" ||
  fail "no FILE:LINE: error with the allowed names: $(cat "$work/err.txt")"
sed -i 's/background = tower$/background = towers/' "$work/bad/starter.production"
sed -i 's/float r = length(p);/float r = length(p)/' "$work/bad/rings.frag"
"$driftwane" --production "$work/bad/starter.production" --size 400x225 --screenshot 1:"$work/c.png" 2>"$work/err.txt" ||
  fail "a broken shader stopped the production"
grep -q "rings.frag:13: " "$work/err.txt" || fail "no rings.frag:13: error: $(cat "$work/err.txt")"
echo "errors: $(head -1 "$work/err.txt")"

# A production without its own tune plays the built-in one, and says how the two lengths meet: a
# 4-bar schedule lasts 7.68 s (its length is that of the installed production, not of the one before).
printf 'scene a\n  console_layer = on\n  text\n    |hi\nend\n\nschedule\n  a 4 bars\nend\n' >"$work/short.production"
"$driftwane" --production "$work/short.production" --size 400x225 --screenshot 1:"$work/d.png" 2>"$work/err.txt" ||
  fail "the short production failed: $(cat "$work/err.txt")"
grep -q "short.production lasts 7.68 s and plays the built-in tune (241.92 s)" "$work/err.txt" ||
  fail "the short production's length is not said: $(cat "$work/err.txt")"
