"""The Ardour session's MIDI region and the comparison of exports, for ardour_export.sh.

  session_tool.py place SESSION_DIR FILE.mid [discrete]
      puts FILE.mid (format 0, one tempo) in the track's playlist from the start, sets the session's
      tempo and range to the file's, and sets the speech commands' lane (channel 16, controller 4)
      to discrete; with "discrete" every controller lane.
  session_tool.py compare A.wav B.wav LABEL
      prints the worst difference of level per 2 s window; exit 1 beyond 1 dB.
"""
import array
import math
import os
import re
import shutil
import subprocess
import sys


def read_smf(path):
    data = open(path, "rb").read()
    assert data[:4] == b"MThd" and data[8:10] == b"\x00\x00", "expected a format 0 MIDI file"
    division = int.from_bytes(data[12:14], "big")
    at = 8 + int.from_bytes(data[4:8], "big")
    end = at + 8 + int.from_bytes(data[at + 4:at + 8], "big")
    at += 8
    tick, tempos, running = 0, [], 0
    while at < end:
        delta = 0
        while True:
            byte = data[at]; at += 1
            delta = delta << 7 | byte & 0x7F
            if byte < 0x80:
                break
        tick += delta
        status = data[at]
        if status == 0xFF:
            kind, length = data[at + 1], data[at + 2]  # our export's meta events are shorter than 128
            if kind == 0x51:
                tempos.append(int.from_bytes(data[at + 3:at + 6], "big"))
            at += 3 + length
            continue
        if status >= 0x80:
            running, at = status, at + 1
        at += 1 if running >> 4 in (0xC, 0xD) else 2
    assert len(set(tempos)) == 1, "the file must keep one tempo"
    return division, tick, tempos[0]


def place(directory, midi, discrete):
    session = os.path.join(directory, "soundtrack.ardour")
    division, ticks, usec_per_beat = read_smf(midi)
    # The session's own files are under interchange/ in a folder named after the session's folder.
    files = os.path.join(directory, "interchange", os.path.basename(os.path.normpath(directory)), "midifiles")
    os.makedirs(files, exist_ok=True)
    shutil.copy(midi, os.path.join(files, "take.mid"))
    lanes = [(c, k) for c in range(16) for k in range(1, 8)] if discrete else [(15, 4)]
    styles = "".join('<InterpolationStyle parameter="midicc-%d-%d" style="Discrete"/>' % lane for lane in lanes)
    text = open(session).read()
    superclocks = int(re.search(r'superclocks-per-second="(\d+)"', text).group(1))
    seconds = ticks / division * usec_per_beat / 1e6 + 2.0
    text = text.replace("<Sources/>", '<Sources><Source name="take.mid" type="midi" flags="Writable" id="90001" '
                        'origin="">%s</Source></Sources>' % styles)
    text = re.sub(r'(<Playlist id="\d+" name="synth" type="midi"[^>]*?)/>',
                  r'\1><Region id="90002" name="take.1" muted="0" opaque="1" start="b0" length="b%d@b0" position="b0" '
                  r'layering-index="0" type="midi" source-0="90001" master-source-0="90001"/></Playlist>'
                  % (ticks * 1920 // division), text)
    bpm = "%.6g" % (60e6 / usec_per_beat)
    text = re.sub(r'npm="[0-9.]+" enpm="[0-9.]+"', 'npm="%s" enpm="%s"' % (bpm, bpm), text, count=1)
    text = text.replace("<Locations/>", '<Locations><Location id="90003" name="session" start="a0" end="a%d" '
                        'flags="IsSessionRange" locked="0" timestamp="0" cue="0"/></Locations>'
                        % int(seconds * superclocks))
    open(session, "w").write(text)
    print("%.2f s" % seconds)


def samples(path):
    raw = subprocess.run(["sox", path, "-t", "f32", "-c", "2", "-r", "44100", "-"], capture_output=True,
                         check=True).stdout
    values = array.array("f")
    values.frombytes(raw)
    return values


def window_energies(path):
    values = samples(path)
    window = 2 * 2 * 44100  # 2 s of both sides
    return [sum(x * x for x in values[start:start + window]) for start in range(0, len(values) - window + 1, window)]


def compare(a_path, b_path, label):
    a, b = window_energies(a_path), window_energies(b_path)
    window = 2 * 44100
    worst, worst_at, over, counted = 0.0, 0, 0, 0
    for w, (level_a, level_b) in enumerate(zip(a, b)):
        start = w * window
        if level_a < 1e-7 * window and level_b < 1e-7 * window:
            continue  # silence on both
        counted += 1
        d = abs(10 * math.log10((level_b + 1e-30) / (level_a + 1e-30)))
        over += d > 1.0
        if d > worst:
            worst, worst_at = d, start // 44100
    print("%s: %d windows of 2 s, worst %.2f dB (at %d s), %d over 1 dB" % (label, counted, worst, worst_at, over))
    return worst <= 1.0


if __name__ == "__main__":
    if sys.argv[1] == "place":
        place(sys.argv[2], sys.argv[3], len(sys.argv) > 4 and sys.argv[4] == "discrete")
    else:
        sys.exit(0 if compare(sys.argv[2], sys.argv[3], sys.argv[4]) else 1)
