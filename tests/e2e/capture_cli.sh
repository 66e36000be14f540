#!/usr/bin/env bash
# The recorder from the command line: two captures of one range are identical, an MP4 has the
# promised streams, and bad input gives one line, the right exit code and no output left behind.
# usage: capture_cli.sh DRIFTWANE WORKDIR
source "$(dirname "$0")/capture_script.sh" "$@"

# Expects exit code $1 and exactly one line on standard error from the rest of the arguments.
expect_refusal() {
  local code=$1; shift
  "$driftwane" "$@" 2> "$work/err.txt" > /dev/null
  local got=$?
  [ "$got" -eq "$code" ] || fail "'$*' exited with $got, expected $code"
  [ "$(wc -l < "$work/err.txt")" -eq 1 ] || fail "'$*' printed: $(cat "$work/err.txt")"
}

# Determinism: the same range twice, frame for frame and sample for sample.
"$driftwane" --capture "$work/a" --from 19 --to 20 --size 400x225 --fps 15 || fail "capture a"
"$driftwane" --capture "$work/b" --from 19 --to 20 --size 400x225 --fps 15 || fail "capture b"
[ "$(ls "$work/a" | grep -c '^frame_.*\.png$')" -eq 15 ] || fail "expected 15 frames, got $(ls "$work/a")"
[ -f "$work/a/audio.wav" ] || fail "no audio.wav"
diff -r "$work/a" "$work/b" > /dev/null || fail "two captures of the same range differ"
ls -A "$work/a" | grep -q part && fail "a working file was left in the folder"

# MP4 through ffmpeg, when it is installed.
if command -v ffmpeg > /dev/null && command -v ffprobe > /dev/null; then
  "$driftwane" --capture "$work/c.mp4" --to 2 --size 640x360 --fps 30 || fail "mp4 capture"
  streams=$(ffprobe -v error -show_entries stream=codec_name,width,height,r_frame_rate,sample_rate,channels \
            -of compact "$work/c.mp4")
  echo "$streams"
  echo "$streams" | grep -q 'codec_name=h264|width=640|height=360|r_frame_rate=30/1' || fail "video stream: $streams"
  echo "$streams" | grep -q 'codec_name=aac|sample_rate=44100|channels=2' || fail "audio stream: $streams"
  ls -A "$work" | grep -q '\.part' && fail "MP4 working files were left behind"
  # ffmpeg missing: say so, suggest a folder, write nothing.
  DRIFTWANE_FFMPEG=/nonexistent/ffmpeg expect_refusal 1 --capture "$work/d.mp4" --to 1
  grep -q folder "$work/err.txt" || fail "no folder suggested: $(cat "$work/err.txt")"
  [ -e "$work/d.mp4" ] && fail "d.mp4 was left behind"
  # An encoder that dies: the partial file is removed.
  printf '#!/bin/sh\nexit 3\n' > "$work/broken-ffmpeg" && chmod +x "$work/broken-ffmpeg"
  DRIFTWANE_FFMPEG="$work/broken-ffmpeg" "$driftwane" --capture "$work/e.mp4" --to 1 --size 400x225 2> /dev/null \
    && fail "a broken encoder was reported as success"
  ls -A "$work" | grep -q 'e\.mp4' && fail "a partial e.mp4 was left behind"
fi

# Bad input.
expect_refusal 1 --capture /proc/driftwane-cannot-write.mp4 --to 1
expect_refusal 1 --capture /proc/driftwane-cannot-write --to 1
expect_refusal 2 --capture "$work/f" --from 300
expect_refusal 2 --capture "$work/f" --from 20 --to 10
expect_refusal 2 --capture "$work/f" --size 361x220
expect_refusal 2 --to 10
[ -e "$work/f" ] && fail "a refused capture created its folder"

finish
