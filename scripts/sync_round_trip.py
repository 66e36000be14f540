#!/usr/bin/env python3
"""Measures the sync link's round trip as a user sees it: from the editor's SET_KEY to the first
presented frame that shows the new value. The live program runs under Xvfb with a production whose
background colour is bound to a track; our editor stand-in sets the key, and the window is read
back with xwd until its pixel changes. Each reading of the window takes a few milliseconds, so a
figure is the true latency plus at most one reading's time (printed too).

usage: sync_round_trip.py [--rounds N] [--size WxH] DRIFTWANE SYNC_EDITOR PRODUCTION TRACK
Prints the median, the 90th percentile and the largest of N rounds (default 40).
"""
import argparse
import os
import statistics
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from sync_live import Editor  # noqa: E402
from xvfb_display import start_xvfb, stop_server  # noqa: E402


def window_red(env, window, path):
    """The red of the window's centre pixel."""
    subprocess.run(["xwd", "-id", window, "-silent", "-out", path], env=env, check=True)
    data = open(path, "rb").read()
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height, byte_order, bpp, bytes_per_line, ncolors = (
        fields[0], fields[4], fields[5], fields[7], fields[11], fields[12], fields[19])
    step = bpp // 8
    at = header_size + ncolors * 12 + (height // 2) * bytes_per_line + (width // 2) * step
    value = int.from_bytes(data[at:at + step], "little" if byte_order == 0 else "big")
    return (value >> 16) & 255


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=40)
    parser.add_argument("--size", default="400x226")
    parser.add_argument("program")
    parser.add_argument("editor")
    parser.add_argument("production")
    parser.add_argument("track")
    args = parser.parse_args()
    started = start_xvfb(160)
    if started is None:
        raise SystemExit("cannot start Xvfb")
    xvfb, display = started
    env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy", DRIFTWANE_NO_DIALOGS="1")
    editor = Editor(args.editor)
    port = editor.must("listen 0")
    live = subprocess.Popen([args.program, "--window", "--size", args.size, "--production", args.production,
                             "--sync", f"127.0.0.1:{port}"], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    shot = tempfile.mktemp(suffix=".xwd")
    latencies, readings = [], []
    try:
        editor.must("accept 30000")
        editor.must(f"track {args.track} 5000")
        window = None
        for _ in range(100):
            found = subprocess.run(["xdotool", "search", "--pid", str(live.pid)], env=env, capture_output=True,
                                   text=True).stdout.split()
            if found:
                window = found[-1]
                break
            time.sleep(0.1)
        if window is None:
            raise SystemExit("no window")
        editor.must("pause 1")
        time.sleep(1.0)
        for i in range(args.rounds):
            value = 1.0 if i % 2 == 0 else 0.0
            before = window_red(env, window, shot)
            sent = time.perf_counter()
            editor.must(f"key {args.track} 0 {value} step")
            while True:
                t0 = time.perf_counter()
                red = window_red(env, window, shot)
                readings.append(time.perf_counter() - t0)
                if abs(red - before) > 64:
                    latencies.append(time.perf_counter() - sent)
                    break
                if time.perf_counter() - sent > 5:
                    raise SystemExit("the frame never changed")
        ms = sorted(1000 * x for x in latencies)
        print(f"SET_KEY to the first changed frame, {len(ms)} rounds at {args.size}: median {statistics.median(ms):.1f} ms, "
              f"90th percentile {ms[int(0.9 * (len(ms) - 1))]:.1f} ms, largest {ms[-1]:.1f} ms "
              f"(one window reading takes {1000 * statistics.median(readings):.1f} ms)")
    finally:
        live.terminate()
        live.wait(timeout=15)
        editor.close()
        stop_server(xvfb)
        if os.path.exists(shot):
            os.remove(shot)


if __name__ == "__main__":
    main()
