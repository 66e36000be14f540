#!/usr/bin/env bash
# What --render-audio and --screenshot do with outputs that are not plain new files: a link is
# written through and stays a link; a write that fails (a file size limit stands in for a full
# disk) says why, exits 1 and leaves an existing file as it was, with no partial file beside it;
# an output that is the command's own --tune input is refused.
# Nor is any file read through a song given as --tune: its patches, globals or speech texts.
# usage: output_safety.sh DRIFTWANE WORK_DIR EXAMPLES_DIR
set -u
program=$(realpath "$1")
work=$2
examples=$(realpath "$3")
rm -rf "$work"
mkdir -p "$work"
cd "$work" || exit 1
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy DRIFTWANE_NO_DIALOGS=1
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Under a 64 KiB file size limit, with SIGXFSZ ignored so that the write fails with EFBIG.
limited() { sh -c 'trap "" XFSZ; ulimit -f 128; exec "$@"' sh "$@"; }

# A screenshot through a link: the link stays, its target gets the PNG.
"$program" --screenshot 1:real.png >/dev/null 2>&1 || fail "a plain screenshot failed"
ln -s shot-target.png link.png
"$program" --screenshot 1:link.png 2>err.txt || fail "screenshot through a link: $(cat err.txt)"
[ -L link.png ] || fail "the link was replaced by a file"
cmp -s shot-target.png real.png || fail "the link's target does not hold the screenshot"

# Failing writes keep what was there.
for option in screenshot render-audio; do
  printf 'precious' >"kept-$option"
  if [ $option = screenshot ]; then args=(--screenshot "1:kept-$option"); else args=(--render-audio "kept-$option"); fi
  limited "$program" "${args[@]}" >/dev/null 2>err.txt
  code=$?
  [ $code -eq 1 ] || fail "--$option under a size limit: exit $code"
  grep -q "cannot write kept-$option: File too large" err.txt || fail "--$option: no reason given: $(cat err.txt)"
  [ "$(cat "kept-$option")" = precious ] || fail "--$option destroyed the existing file"
done
"$program" --render-audio no/such/folder/x.wav 2>err.txt
[ $? -eq 1 ] || fail "--render-audio into a missing folder did not fail"
grep -q "cannot write no/such/folder/x.wav: No such file or directory" err.txt || fail "missing folder: $(cat err.txt)"

# The tune read is never the file written.
printf 'not read' >tune.bin  # refused before it is read
"$program" --tune tune.bin --render-audio ./tune.bin 2>err.txt
[ $? -eq 1 ] || fail "--render-audio over its own --tune was not refused"
grep -q "cannot write ./tune.bin: it is also an input of this command" err.txt || fail "no reason: $(cat err.txt)"
"$program" --tune tune.bin --screenshot 1:tune.bin 2>err.txt
[ $? -eq 1 ] || fail "--screenshot over its own --tune was not refused"
[ "$(cat tune.bin)" = "not read" ] || fail "the --tune input was overwritten"

# Nor the files a song reads (built where the build has the song compiler).
mkdir song
cp -r "$examples/patches" "$examples/demo.song" song/
printf 'speech 1 "!hEloU"\n' >song/patches/speech.txt
if "$program" --tune song/demo.song --render-audio song/probe.wav >/dev/null 2>&1; then
  rm -f song/probe.wav
  for input in 0-kick.patch main.globals speech.txt; do
    cp "song/patches/$input" before
    "$program" --tune song/demo.song --render-audio "song/patches/$input" >/dev/null 2>err.txt
    [ $? -eq 1 ] || fail "--render-audio over the song's $input was not refused"
    grep -q "cannot write song/patches/$input: it is also an input of this command" err.txt ||
      fail "$input: no reason: $(cat err.txt)"
    "$program" --tune song/demo.song --screenshot "1:song/patches/$input" >/dev/null 2>err.txt
    [ $? -eq 1 ] || fail "--screenshot over the song's $input was not refused"
    cmp -s before "song/patches/$input" || fail "the song's $input was overwritten"
  done
  rm -f before
  left=$(ls -A song/patches | grep -v -E '^(0-kick.patch|1-bass.patch|2-lead.patch|main.globals|speech.txt)$')
  [ -z "$left" ] || fail "left behind in the patch folder: $left"
fi

left=$(ls -A | grep -v -E '^(real.png|shot-target.png|link.png|kept-screenshot|kept-render-audio|err.txt|tune.bin|song)$')
[ -z "$left" ] || fail "left behind: $left"
[ $failures -eq 0 ] && echo "output safety: all checks passed"
exit $((failures > 0))
