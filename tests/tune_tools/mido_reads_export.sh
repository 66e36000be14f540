#!/bin/sh
# The shipped soundtrack's MIDI export as another program reads it (Debian's python3-mido): every
# message iterates, and every track ends at the song's length.
#   mido_reads_export.sh DRIFTWANE_TUNE SONG WORK_DIR
tune=$1 song=$2 work=$3
python=/usr/bin/python3
[ -x "$python" ] || python=python3
if ! "$python" -c 'import mido' 2>/dev/null; then
    echo "python3-mido missing: skipped"
    exit 77
fi
mkdir -p "$work" || exit 1
"$tune" build "$song" -o "$work/soundtrack.bin" >/dev/null 2>&1 || exit 1
"$tune" export-midi "$work/soundtrack.bin" -o "$work/soundtrack.mid" || exit 1
"$python" - "$work/soundtrack.mid" <<'PY'
import sys
import mido
song = mido.MidiFile(sys.argv[1])
messages = sum(1 for _ in song)
ends = {sum(m.time for m in track) for track in song.tracks}
names = sorted({m.name for track in song.tracks for m in track if m.type == 'instrument_name'})
print("%d messages over %.2f s in %d tracks ending at ticks %s; instruments %s"
      % (messages, song.length, len(song.tracks), sorted(ends), ", ".join(names)))
sys.exit(0 if messages > 1000 and len(ends) == 1 and names else 1)
PY
