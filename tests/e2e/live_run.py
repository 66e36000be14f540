#!/usr/bin/env python3
"""End-to-end checks of the live program under a real X server (Xvfb): the window appears at
1280 x 720 and presents frames, Escape ends it with exit code 0 within 2 s, closing the window ends
it with exit code 0, F1 shows the debug overlay.

usage: live_run.py DRIFTWANE CLOSE_WINDOW_TOOL SCENARIO   (scenario: escape, close, f1, windowed)
"""
import os
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from xvfb_display import start_xvfb as start_xvfb_in, stop_server  # noqa: E402

TITLE = "Quillmoth - Driftwane"


def start_xvfb():
    started = start_xvfb_in(90)
    if started is None:
        raise SystemExit("cannot start Xvfb")
    return started


def xdotool(env, *args):
    return subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True, timeout=20)


def wait_for_window(env, program, seconds=30):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if program.poll() is not None:
            raise SystemExit(f"driftwane ended early with {program.returncode}")
        found = xdotool(env, "search", "--name", TITLE)
        ids = found.stdout.split()
        if found.returncode == 0 and ids:
            return ids[-1]
        time.sleep(0.1)
    raise SystemExit("no window appeared")


def capture(env):
    """The whole screen as (width, height, rows of (r, g, b))."""
    with tempfile.NamedTemporaryFile(suffix=".xwd") as f:
        subprocess.run(["xwd", "-root", "-silent", "-out", f.name], env=env, check=True, timeout=20)
        data = open(f.name, "rb").read()
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line, ncolors = fields[7], fields[11], fields[12], fields[19]
    if bits_per_pixel not in (24, 32):
        raise SystemExit(f"unexpected xwd depth {bits_per_pixel}")
    step = bits_per_pixel // 8
    offset = header_size + ncolors * 12

    def pixel(x, y):
        at = offset + y * bytes_per_line + x * step
        value = int.from_bytes(data[at:at + step], "little" if byte_order == 0 else "big")
        return (value >> 16) & 255, (value >> 8) & 255, value & 255

    return width, height, pixel


def bright_pixels(pixel, x0, y0, x1, y1, threshold=200):
    count = 0
    for y in range(y0, y1, 2):
        for x in range(x0, x1, 2):
            r, g, b = pixel(x, y)
            if r > threshold and g > threshold and b > threshold:
                count += 1
    return count


def wait_exit(program, seconds):
    start = time.time()
    try:
        code = program.wait(timeout=seconds)
    except subprocess.TimeoutExpired:
        program.kill()
        raise SystemExit(f"driftwane did not end within {seconds} s")
    return code, time.time() - start


def main():
    driftwane, close_tool, scenario = sys.argv[1:4]
    server, display = start_xvfb()
    env = dict(os.environ, DISPLAY=display, DRIFTWANE_NO_DIALOGS="1")
    env.setdefault("SDL_AUDIODRIVER", "dummy")
    env.pop("SDL_VIDEODRIVER", None)
    # The overlay check runs small so that it stays within the boot console on a slow machine.
    size = (640, 360) if scenario == "f1" else (1280, 720)
    args = [driftwane] + (["--window"] if scenario in ("windowed", "f1") else [])
    if scenario == "f1":
        # From 14 s: the emblem screen, whose upper left stays dark until 51.84 s, so the timing of
        # a slow machine cannot bring other pictures into the measured area.
        args += ["--size", "640x360", "--from", "14"]
    program = subprocess.Popen(args, env=env)
    try:
        window = wait_for_window(env, program)
        geometry = xdotool(env, "getwindowgeometry", window).stdout
        if f"{size[0]}x{size[1]}" not in geometry:
            raise SystemExit(f"window is not {size[0]}x{size[1]}: {geometry}")
        position = geometry.split("Position:")[1].split()[0].split(",")
        left, top = int(position[0]), int(position[1])
        if scenario == "f1":
            # Wait for the first frames of the emblem screen: its lit floor at the bottom.
            deadline = time.time() + 30
            while True:
                _, _, pixel = capture(env)
                if bright_pixels(pixel, left, top + 280, left + 640, top + 360, threshold=15) > 100:
                    break
                if time.time() > deadline:
                    raise SystemExit("the emblem screen never appeared")
                time.sleep(0.1)
            time.sleep(0.5)
            _, _, pixel = capture(env)
        else:
            time.sleep(1.5)  # let it present frames
        if program.poll() is not None:
            raise SystemExit(f"driftwane ended early with {program.returncode}")
        width, height, pixel = capture(env)
        lit = bright_pixels(pixel, 0, 0, width, height)
        print(f"screen {width}x{height}, {lit} bright samples before input")
        xdotool(env, "windowfocus", "--sync", window)

        if scenario == "f1":
            # The overlay's lines start at (12 s, 20 s) = (24, 40) and are drawn light grey.
            area = (left + 30, top + 40, left + 220, top + 250, 100)
            before = bright_pixels(pixel, *area)
            xdotool(env, "key", "F1")
            time.sleep(0.8)
            _, _, pixel = capture(env)
            after = bright_pixels(pixel, *area)
            print(f"overlay area: {before} bright samples before F1, {after} after")
            if after <= before + 200:
                raise SystemExit("F1 did not show the overlay")
            xdotool(env, "key", "F1")
            time.sleep(0.8)
            _, _, pixel = capture(env)
            hidden = bright_pixels(pixel, *area)
            print(f"overlay area after the second F1: {hidden}")
            if hidden >= after - 200:
                raise SystemExit("a second F1 did not hide the overlay")

        if scenario == "close":
            subprocess.run([close_tool, TITLE], env=env, check=True, timeout=20)
        else:
            xdotool(env, "key", "Escape")
        code, took = wait_exit(program, 2.0 if scenario != "f1" else 3.0)
        print(f"exit code {code} after {took:.2f} s")
        if code != 0:
            raise SystemExit(f"exit code {code}")
    finally:
        if program.poll() is None:
            program.kill()
        stop_server(server)


if __name__ == "__main__":
    main()
