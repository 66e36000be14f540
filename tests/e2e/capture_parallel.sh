#!/usr/bin/env bash
# Frames are the same however they are reached: an uninterrupted capture of the whole run, the same
# capture in parallel processes, screenshots and --from captures that skip to a time, and segments
# joined with --join all give the same pictures; an interrupted folder capture keeps its frames
# with their audio; a failed capture leaves alone what was there before.
# usage: capture_parallel.sh DRIFTWANE WORKDIR
source "$(dirname "$0")/capture_script.sh" "$@"
small=(--size 400x225 --fps 3)

# The whole run, drawn frame after frame in one process: the reference.
"$driftwane" --capture "$work/whole" "${small[@]}" --jobs 1 2> "$work/whole.log" || fail "whole-run capture: $(cat "$work/whole.log")"
frames=$(ls "$work/whole" | grep -c '^frame_.*\.png$')
[ "$frames" -eq 726 ] || fail "expected 726 frames of the whole run at 3 fps, got $frames"

# The same in four processes: identical files, audio included.
"$driftwane" --capture "$work/jobs" "${small[@]}" --jobs 4 2> "$work/jobs.log" || fail "parallel capture: $(cat "$work/jobs.log")"
diff -r "$work/whole" "$work/jobs" > /dev/null || fail "--jobs 4 differs from --jobs 1: $(diff -rq "$work/whole" "$work/jobs" | head -3)"
grep -q "4 processes" "$work/jobs.log" || fail "--jobs 4 did not run four processes: $(tail -1 "$work/jobs.log")"

# A screenshot inside every screen (and the skull inserted into the emblem screen) equals the
# uninterrupted capture's frame at that time.
shots=()
for frame in 1 4 10 17 80 154 163 188 221 259 300 350 374 392 420 470 503 515 580 648 669 700; do
  shots+=(--screenshot "$(awk "BEGIN { printf \"%.6f\", $frame / 3 }"):$work/shot_$frame.png")
done
"$driftwane" "${shots[@]}" "${small[@]}" || fail "screenshots"
for frame in 1 4 10 17 80 154 163 188 221 259 300 350 374 392 420 470 503 515 580 648 669 700; do
  cmp -s "$work/shot_$frame.png" "$work/whole/$(printf 'frame_%06d.png' "$frame")" ||
    fail "the screenshot at frame $frame differs from the capture's frame"
done

# A capture from the middle: its frames are the whole run's, renumbered from its first.
"$driftwane" --capture "$work/middle" --from 4 --to 7 "${small[@]}" --jobs 1 2> /dev/null || fail "--from capture"
for i in 0 2 5 8; do
  cmp -s "$work/middle/$(printf 'frame_%06d.png' "$i")" "$work/whole/$(printf 'frame_%06d.png' $((i + 12)))" ||
    fail "--from 4: frame $i differs from the whole run's frame $((i + 12))"
done

# At an even size the passes take another route (the radial blur reads the half-size background
# directly): a screenshot there equals the frame of a capture that drew the frames before it.
"$driftwane" --capture "$work/even" --from 165 --to 166 --size 448x252 --fps 10 --jobs 1 2> /dev/null
"$driftwane" --screenshot 165.5:"$work/even.png" --size 448x252 --fps 10 || fail "screenshot at 448x252"
cmp -s "$work/even.png" "$work/even/frame_000005.png" || fail "at 448x252 the screenshot differs from the capture's frame"

# Interrupted by SIGINT or SIGTERM: the frames written stay, with audio.wav for exactly those frames.
for signal in INT TERM; do
  dir="$work/stopped_$signal"
  # A background job of a script starts with SIGINT ignored: put the default back for the program.
  python3 -c 'import os, signal, sys; signal.signal(signal.SIGINT, signal.SIG_DFL); os.execv(sys.argv[1], sys.argv[1:])' \
    "$driftwane" --capture "$dir" --to 60 --size 400x225 --fps 30 --jobs 1 2> "$work/stopped.log" &
  pid=$!
  for _ in $(seq 100); do [ -f "$dir/frame_000030.png" ] && break; sleep 0.1; done
  kill -$signal $pid
  wait $pid && fail "an interrupted capture reported success"
  kept=$(ls "$dir" | grep -c '^frame_.*\.png$')
  [ "$kept" -ge 30 ] || fail "SIG$signal: only $kept frames kept"
  if [ -f "$dir/audio.wav" ]; then
    # 5,880 bytes of audio a frame at 30 fps, after a 44-byte header.
    size=$(stat -c %s "$dir/audio.wav")
    [ "$size" -eq $((44 + kept * 5880)) ] || fail "SIG$signal: audio.wav has $size bytes for $kept frames"
  else
    fail "SIG$signal: no audio.wav for the frames kept: $(cat "$work/stopped.log")"
  fi
  ls -A "$dir" | grep -q part && fail "SIG$signal: a working file was left in the folder"
done

# Interrupted with several processes at work: what stays is the run of frames from the first
# without a gap (the later segments' frames are removed) and audio.wav for exactly that run, the
# same bytes as the uninterrupted capture's audio.
dir="$work/stopped_jobs"
python3 -c 'import os, signal, sys; signal.signal(signal.SIGINT, signal.SIG_DFL); os.execv(sys.argv[1], sys.argv[1:])' \
  "$driftwane" --capture "$dir" --size 640x360 --fps 3 --jobs 4 2> "$work/stopped_jobs.log" &
pid=$!
for _ in $(seq 300); do [ "$(ls "$dir" 2> /dev/null | grep -c '^frame_')" -ge 30 ] && break; sleep 0.1; done
kill -INT $pid
wait $pid && fail "an interrupted parallel capture reported success"
kept=$(ls "$dir" | grep -c '^frame_.*\.png$')
last=$(ls "$dir" | grep '^frame_.*\.png$' | sort | tail -1)
[ "$kept" -ge 1 ] && [ "$last" = "$(printf 'frame_%06d.png' $((kept - 1)))" ] ||
  fail "--jobs 4 interrupted: $kept frames kept, the last $last: not a run from the first frame"
grep -q "frame_000000.png to $last are kept ($kept frames" "$work/stopped_jobs.log" ||
  fail "--jobs 4 interrupted: the message does not name the frames kept: $(tail -1 "$work/stopped_jobs.log")"
audio_bytes=$((kept * 58800))  # 3 fps
[ "$(stat -c %s "$dir/audio.wav" 2> /dev/null)" = $((44 + audio_bytes)) ] ||
  fail "--jobs 4 interrupted: audio.wav is not the audio of $kept frames"
cmp -s <(tail -c +45 "$dir/audio.wav") <(tail -c +45 "$work/whole/audio.wav" | head -c $audio_bytes) ||
  fail "--jobs 4 interrupted: audio.wav is not the uninterrupted capture's audio of those frames"
ls -A "$dir" | grep -q part && fail "--jobs 4 interrupted: a working file was left in the folder"

if command -v ffmpeg > /dev/null && command -v ffprobe > /dev/null; then
  mp4=(--from 60 --to 70 --size 448x252 --fps 10)
  packets() { ffprobe -v error -show_entries packet=pts_time,dts_time,duration_time -select_streams "$2" -of csv "$1"; }
  pictures() { ffmpeg -v error -i "$1" -map 0:v -f framemd5 - | grep -v '^#'; }
  # Lossless: the parallel video decodes to the very same frames, with the same timestamps.
  "$driftwane" --capture "$work/l1.mp4" "${mp4[@]}" --lossless --jobs 1 2> /dev/null || fail "lossless capture"
  "$driftwane" --capture "$work/l3.mp4" "${mp4[@]}" --lossless --jobs 3 2> /dev/null || fail "lossless --jobs 3"
  [ "$(pictures "$work/l1.mp4")" = "$(pictures "$work/l3.mp4")" ] || fail "lossless --jobs 3 frames differ from --jobs 1"
  [ "$(packets "$work/l1.mp4" v)" = "$(packets "$work/l3.mp4" v)" ] || fail "lossless --jobs 3 timestamps differ"
  [ "$(packets "$work/l1.mp4" a)" = "$(packets "$work/l3.mp4" a)" ] || fail "the audio differs between --jobs 1 and 3"
  [ "$(pictures "$work/l1.mp4" | wc -l)" -eq 100 ] || fail "expected 100 frames"
  # The lossless frames are the rendered ones: frame 0 equals the folder capture's frame at 60 s.
  "$driftwane" --capture "$work/ref" --from 60 --to 60.1 --size 448x252 --fps 10 --jobs 1 2> /dev/null
  ffmpeg -v error -i "$work/l1.mp4" -frames:v 1 -f rawvideo -pix_fmt rgb24 "$work/l1_first.rgb"
  ffmpeg -v error -i "$work/ref/frame_000000.png" -f rawvideo -pix_fmt rgb24 "$work/ref_first.rgb"
  cmp -s "$work/l1_first.rgb" "$work/ref_first.rgb" || fail "the lossless video's first frame is not the rendered frame"

  # Lossy: the same frame count and timestamps; pictures within the encoder's tolerance.
  "$driftwane" --capture "$work/g1.mp4" "${mp4[@]}" --jobs 1 2> /dev/null || fail "mp4 capture"
  "$driftwane" --capture "$work/g3.mp4" "${mp4[@]}" --jobs 3 2> /dev/null || fail "mp4 --jobs 3"
  sorted_pts() { ffprobe -v error -show_entries packet=pts_time -select_streams v -of csv "$1" | sort -t, -k2 -g; }
  [ "$(sorted_pts "$work/g1.mp4")" = "$(sorted_pts "$work/g3.mp4")" ] || fail "--jobs 3 frame times differ"
  psnr=$(ffmpeg -i "$work/g3.mp4" -i "$work/l1.mp4" -lavfi "[0:v]format=yuv420p[a];[1:v]format=yuv420p[b];[a][b]psnr" \
         -f null - 2>&1 | sed -n 's/.*average:\([0-9.]*\).*/\1/p')
  awk "BEGIN { exit !($psnr > 30) }" || fail "--jobs 3 pictures are far from the rendered ones (PSNR $psnr dB)"

  # Segments rendered separately and joined (given in any order) equal the lossless --jobs 1 video.
  for k in 1 2 3 4; do
    "$driftwane" --capture "$work/seg$k.mp4" --segment $k/4 "${mp4[@]}" --lossless 2> /dev/null || fail "segment $k"
  done
  "$driftwane" --join "$work/joined.mp4" "$work/seg3.mp4" "$work/seg1.mp4" "$work/seg4.mp4" "$work/seg2.mp4" ||
    fail "--join"
  [ "$(pictures "$work/joined.mp4")" = "$(pictures "$work/l1.mp4")" ] || fail "joined segments differ from --jobs 1"
  [ "$(packets "$work/joined.mp4" v)" = "$(packets "$work/l1.mp4" v)" ] || fail "joined timestamps differ"
  "$driftwane" --join "$work/bad.mp4" "$work/seg1.mp4" "$work/seg2.mp4" 2> "$work/err.txt" && fail "--join with parts missing"
  grep -q "segment 3 of 4 is missing" "$work/err.txt" || fail "missing part not named: $(cat "$work/err.txt")"
  [ -e "$work/bad.mp4" ] && fail "a refused join wrote its output"
  # A segment of the same range at another size is of another capture.
  "$driftwane" --capture "$work/other2.mp4" --segment 2/4 --from 60 --to 70 --size 400x225 --fps 10 --lossless 2> /dev/null
  "$driftwane" --join "$work/bad.mp4" "$work/seg1.mp4" "$work/other2.mp4" "$work/seg3.mp4" "$work/seg4.mp4" \
    2> "$work/err.txt" && fail "--join of parts of two captures"
  grep -q "another capture" "$work/err.txt" || fail "mixed parts not refused clearly: $(cat "$work/err.txt")"

  # GNU parallel runs the segments (here on this machine; --sshlogin names others the same way).
  if command -v parallel > /dev/null; then
    seq 1 4 | parallel --will-cite --sshlogin : "$driftwane" --capture "$work/p{}.mp4" --segment {}/4 "${mp4[@]}" \
      --lossless 2> /dev/null || fail "GNU parallel recipe"
    "$driftwane" --join "$work/parallel.mp4" "$work"/p?.mp4 || fail "join of GNU parallel's parts"
    [ "$(pictures "$work/parallel.mp4")" = "$(pictures "$work/l1.mp4")" ] || fail "GNU parallel's video differs"
  else
    echo "GNU parallel is not installed: its recipe is not tried"
  fi

  # A failed capture removes what it made and nothing that was there before: a link stays a link.
  echo "keep me" > "$work/target.txt"
  ln -s "$work/target.txt" "$work/link.mp4"
  printf '#!/bin/sh\nexit 3\n' > "$work/broken-ffmpeg" && chmod +x "$work/broken-ffmpeg"
  DRIFTWANE_FFMPEG="$work/broken-ffmpeg" "$driftwane" --capture "$work/link.mp4" --to 1 --size 400x225 2> /dev/null &&
    fail "a broken encoder was reported as success"
  [ -L "$work/link.mp4" ] && [ "$(cat "$work/target.txt")" = "keep me" ] || fail "a failed capture touched the link"
  ls -A "$work" | grep -q -e '\.part' -e '\.tmp-' && fail "working files were left behind"
  # A successful one writes through the link and leaves it a link.
  "$driftwane" --capture "$work/link.mp4" --to 1 --size 400x225 --jobs 1 2> /dev/null || fail "capture through a link"
  [ -L "$work/link.mp4" ] || fail "the link was replaced"
  [ "$(ffprobe -v error -count_frames -show_entries stream=nb_read_frames -select_streams v -of csv=p=0 "$work/target.txt")" = 60 ] ||
    fail "the link's target is not the video"
else
  echo "ffmpeg is not installed: the video checks are skipped"
fi

finish
