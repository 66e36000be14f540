#!/usr/bin/env python3
"""The live program's audio, as SDL's disk driver records what the sound device played under
Xvfb, must match the offline render of the same tune: after aligning the starts, a correlation
above 0.99 over the first 10 seconds of the tune.

usage: live_audio_matches_render.py DRIFTWANE [SECONDS_TO_RUN]
"""
import os
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from xvfb_display import start_xvfb as start_xvfb_in, stop_server  # noqa: E402

RATE = 44100


def start_xvfb():
    started = start_xvfb_in(140)
    if started is None:
        raise SystemExit("cannot start Xvfb")
    return started


def read_pcm(data):
    return struct.unpack(f"<{len(data) // 2}h", data[: len(data) // 2 * 2])


def read_wav(path):
    with open(path, "rb") as f:
        data = f.read()
    at = 12
    while at + 8 <= len(data):
        chunk, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        if chunk == b"data":
            return read_pcm(data[at + 8:at + 8 + size])
        at += 8 + size + (size & 1)
    raise SystemExit(f"{path}: no data chunk")


def first_sound(values):
    for i, v in enumerate(values):
        if v != 0:
            return i - i % 2
    raise SystemExit("no sound at all")


def main():
    program = sys.argv[1]
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 15.0
    work = tempfile.mkdtemp(prefix="driftwane_live_audio_")
    raw, wav = os.path.join(work, "live.raw"), os.path.join(work, "render.wav")

    if subprocess.run([program, "--render-audio", wav], timeout=300).returncode != 0:
        raise SystemExit("--render-audio failed")
    rendered = read_wav(wav)

    server, display = start_xvfb()
    try:
        env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="disk", SDL_DISKAUDIOFILE=raw,
                   DRIFTWANE_NO_DIALOGS="1")
        env.pop("SDL_VIDEODRIVER", None)
        live = subprocess.Popen([program, "--window"], env=env, stderr=subprocess.DEVNULL)
        # The disk driver is paced like a card: wait until the recording holds enough audio.
        deadline = time.time() + seconds + 60
        while time.time() < deadline and live.poll() is None:
            if os.path.exists(raw) and os.path.getsize(raw) >= int(seconds * RATE * 4):
                break
            time.sleep(0.2)
        subprocess.run(["xdotool", "key", "Escape"], env=env, capture_output=True, timeout=20)
        try:
            code = live.wait(timeout=10)
        except subprocess.TimeoutExpired:
            live.kill()
            raise SystemExit("the program did not end on Escape")
        if code != 0:
            raise SystemExit(f"the program ended with {code}")
    finally:
        stop_server(server)

    with open(raw, "rb") as f:
        recorded = read_pcm(f.read())
    live_start, render_start = first_sound(recorded), first_sound(rendered)
    offset = live_start - render_start
    n = 10 * RATE * 2
    if offset < 0 or offset + n > len(recorded):
        raise SystemExit(f"recording too short: {len(recorded) // 2} samples, tune starts at {live_start // 2}")
    a = recorded[offset:offset + n]
    b = rendered[:n]
    sab = sum(x * y for x, y in zip(a, b))
    saa = sum(x * x for x in a)
    sbb = sum(y * y for y in b)
    correlation = sab / (saa * sbb) ** 0.5 if saa and sbb else 0.0
    differing = sum(1 for x, y in zip(a, b) if x != y)
    print(f"tune heard from live sample {offset // 2} ({offset / 2 / RATE:.3f} s into the recording); "
          f"correlation over 10 s {correlation:.6f}; {differing} of {n} values differ")
    if correlation <= 0.99:
        raise SystemExit("live audio does not match the offline render")


if __name__ == "__main__":
    main()
