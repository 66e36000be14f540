#!/usr/bin/env bash
# What a run leaves when it is stopped: a signal that ends --render-audio or driftwane-tune render
# removes the temporary beside the output (and leaves no output); a temporary of a process that was
# killed outright (SIGKILL, here during an .mp4 capture) is removed by the next run that writes the
# same output, while one of a live process is kept; a capture that fails on a full disk removes
# the folder it made.
# usage: signal_leftovers.sh DRIFTWANE DRIFTWANE_TUNE WORK_DIR EXAMPLES_DIR
set -u
set -m  # background jobs take SIGINT as a program started from a terminal does
program=$(realpath "$1")
tune=$(realpath "$2")
work=$3
examples=$(realpath "$4")
rm -rf "$work"
mkdir -p "$work"
cd "$work" || exit 1
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy DRIFTWANE_NO_DIALOGS=1
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
# Starts the command in the background and waits (up to 10 s) for its temporary OUT.tmp-PID-N.
start_and_wait_for_temporary() {
  local out=$1
  shift
  "$@" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 200); do
    ls "$out".tmp-"$pid"-* >/dev/null 2>&1 && return 0
    sleep 0.05
  done
  return 1
}

# A song of 10 minutes for driftwane-tune render (long enough to be stopped while it runs).
cat >long.song <<SONG
ticks_per_beat 144
tempo 125
rows_per_beat 4
patches $examples/patches
channel 10 program=kick
pattern beat channel 10
0   C2:127/2
bar 0-312: beat
end 313
SONG
"$tune" build long.song -o long.bin >/dev/null || fail "building the song"

for sig in TERM INT HUP; do
  for who in render-audio render; do
    rm -f out.wav*
    if [ $who = render-audio ]; then cmd=("$program" --render-audio out.wav); else cmd=("$tune" render long.bin -o out.wav); fi
    if ! start_and_wait_for_temporary out.wav "${cmd[@]}"; then
      fail "$who: no temporary appeared"
      kill "$pid" 2>/dev/null
      wait "$pid" 2>/dev/null
      continue
    fi
    kill -s "$sig" "$pid"
    wait "$pid"
    code=$?
    [ $code -ne 0 ] || fail "$who went on after SIG$sig (exit 0)"
    left=$(ls out.wav* 2>/dev/null)
    [ -z "$left" ] || fail "$who under SIG$sig left $left"
  done
done

# A temporary whose process is gone goes at the next run; a live process's stays.
true &
dead=$!
wait "$dead"
touch "out.wav.tmp-$dead-0" "out.wav.tmp-$$-0" "out.wav.tmp-$dead-x"
"$tune" render long.bin -o out.wav --seconds 0.1 >/dev/null || fail "render beside stale temporaries"
[ ! -e "out.wav.tmp-$dead-0" ] || fail "the dead process's temporary was kept"
[ -e "out.wav.tmp-$$-0" ] || fail "a live process's temporary was removed"
[ -e "out.wav.tmp-$dead-x" ] || fail "a file of another pattern was removed"
rm -f out.wav*

# SIGTERM or SIGINT during an .mp4 capture leaves neither its temporary nor its working files.
# SIGKILL leaves its temporary; the next capture to that name removes it.
if command -v ffmpeg >/dev/null; then
  for sig in TERM INT; do
    if start_and_wait_for_temporary out.mp4 "$program" --capture out.mp4 --jobs 1 --from 0 --to 20; then
      sleep 0.5
      kill -s "$sig" "$pid"
      wait "$pid"
      left=$(ls -A | grep -E '^\.?out\.mp4')
      [ -z "$left" ] || fail "the capture under SIG$sig left $left"
    else
      fail "the .mp4 capture made no temporary"
      kill -KILL "$pid" 2>/dev/null
    fi
  done
  if start_and_wait_for_temporary out.mp4 "$program" --capture out.mp4 --jobs 1 --from 0 --to 20; then
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null
    ls out.mp4.tmp-"$pid"-* >/dev/null 2>&1 || fail "the killed capture left no temporary to test with"
    "$program" --capture out.mp4 --jobs 1 --from 0 --to 0.1 >/dev/null 2>&1 || fail "the second capture failed"
    left=$(ls out.mp4.tmp-* 2>/dev/null)
    [ -z "$left" ] || fail "the killed capture's temporary stayed: $left"
    [ -s out.mp4 ] || fail "the second capture wrote no out.mp4"
  else
    fail "the .mp4 capture made no temporary"
    kill -KILL "$pid" 2>/dev/null
  fi
  rm -f out.mp4 .out.mp4.part-*
fi

# A full disk (a file size limit stands in): a folder the run made is not left behind empty.
limited() { sh -c 'trap "" XFSZ; ulimit -f 64; exec "$@"' sh "$@"; }
limited "$program" --capture new_frames --from 0 --to 0.2 >/dev/null 2>&1 && fail "capture under a size limit succeeded"
[ ! -e new_frames ] || fail "the failed capture left its new folder: $(ls -A new_frames | head -3)"
limited "$tune" render long.bin -o stem_mix.wav --stems new_stems >/dev/null 2>&1 && fail "stems under a size limit succeeded"
[ ! -e new_stems ] || fail "the failed render left its new stems folder"
[ ! -e stem_mix.wav ] || fail "the failed render left stem_mix.wav"

left=$(ls -A | grep -v -E "^(long.song|long.bin|out.wav.tmp-$$-0|out.wav.tmp-$dead-x)$")
[ -z "$left" ] || fail "left behind: $left"
[ "$failures" -eq 0 ] && echo "signal leftovers: all passed"
exit $((failures > 0))
