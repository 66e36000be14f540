#!/bin/sh
# The plugin in a real host: jalv on JACK's dummy driver, a MIDI loop from jack_midiseq
# played through it and recorded with jack_rec; jalv lists the presets and reads the latency port.
# Skips (exit 77) where jackd, jalv or the JACK example clients are missing.
#   jalv_smoke.sh DIRECTORY_HOLDING_driftwane.lv2
set -u
for tool in jackd jalv jack_lsp jack_connect jack_midiseq jack_rec sox; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
export JACK_DEFAULT_SERVER="driftwane_lv2_$$"
export LV2_PATH="$(cd "$1" && pwd):/usr/lib/lv2"
jackd_pid= jalv_pid= seq_pid=
# Every process started here ends here, the clients before the server (a server ended first leaves
# clients hanging, and a killed server leaves its slot in JACK's registry): each is asked, and killed
# after five seconds.
stop() {
  [ -n "$1" ] || return 0
  kill "$1" 2>/dev/null
  i=0
  while kill -0 "$1" 2>/dev/null && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
  kill -9 "$1" 2>/dev/null
}
cleanup() {
  stop "$seq_pid"
  stop "$jalv_pid"
  stop "$jackd_pid"
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*"; for f in "$work"/*.log; do echo "--- $f"; cat "$f"; done; exit 1; }
wait_for_port() {
  i=0
  until jack_lsp 2>/dev/null | grep -qx "$1"; do
    i=$((i + 1)); [ $i -gt 100 ] && fail "no JACK port $1"
    sleep 0.1
  done
}

jackd --no-realtime -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
jackd_pid=$!
# A machine where the JACK server cannot run at all (no shared memory, say) cannot host the test.
i=0
until jack_lsp 2>/dev/null | grep -qx system:playback_1; do
  i=$((i + 1))
  if [ $i -gt 100 ] || ! kill -0 "$jackd_pid" 2>/dev/null; then
    echo "skipped: the JACK server does not start here"; cat "$work/jackd.log"; exit 77
  fi
  sleep 0.1
done

# jalv reads its commands from standard input: the preset list at once, the output controls once the
# recording is done. The pipe stays open until then, however long a loaded machine takes to get there.
mkfifo "$work/jalv.in"
timeout 60 jalv -n driftwane urn:quillmoth:driftwane <"$work/jalv.in" >"$work/jalv.log" 2>&1 &
jalv_pid=$!
exec 3>"$work/jalv.in"
echo presets >&3
wait_for_port driftwane:out_left
jack_midiseq seq 24000 0 57 12000 12000 60 11000 >"$work/seq.log" 2>&1 3>&- &
seq_pid=$!
wait_for_port seq:out
jack_connect seq:out driftwane:control || fail "cannot connect the MIDI loop"
timeout 20 jack_rec -f "$work/out.wav" -d 8 driftwane:out_left driftwane:out_right >"$work/rec.log" 2>&1 3>&- || fail "jack_rec"
echo monitors >&3
sleep 1
exec 3>&-
wait "$jalv_pid"
status=$?
jalv_pid=
[ $status -eq 0 ] || fail "jalv ended with status $status"
grep -q "(soundtrack: " "$work/jalv.log" || fail "jalv lists no presets"
grep -Eq "latency = [0-9]+" "$work/jalv.log" || fail "jalv shows no latency"
peak=$(sox "$work/out.wav" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}')
echo "jalv played 8 s into jack_rec; recorded peak $peak"
awk -v p="$peak" 'BEGIN { exit !(p > 0.01) }' || fail "the recording is silent (peak $peak)"
