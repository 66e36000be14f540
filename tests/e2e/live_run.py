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

TITLE = "Quillmoth - Driftwane"


def start_xvfb():
    for display in range(90, 140):
        if os.path.exists(f"/tmp/.X{display}-lock"):
            continue
        server = subprocess.Popen(["Xvfb", f":{display}", "-screen", "0", "1280x720x24", "-nolisten", "tcp"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            if os.path.exists(f"/tmp/.X11-unix/X{display}"):
                return server, f":{display}"
            if server.poll() is not None:
                break
            time.sleep(0.05)
        server.kill()
    raise SystemExit("cannot start Xvfb")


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
    if bits_per_pixel != 32:
        raise SystemExit(f"unexpected xwd depth {bits_per_pixel}")
    offset = header_size + ncolors * 12
    order = "<" if byte_order == 0 else ">"

    def pixel(x, y):
        (value,) = struct.unpack_from(order + "I", data, offset + y * bytes_per_line + x * 4)
        return (value >> 16) & 255, (value >> 8) & 255, value & 255

    return width, height, pixel


def bright_pixels(pixel, x0, y0, x1, y1):
    count = 0
    for y in range(y0, y1, 2):
        for x in range(x0, x1, 2):
            r, g, b = pixel(x, y)
            if r > 200 and g > 200 and b > 200:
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
    args = [driftwane] + (["--window"] if scenario == "windowed" else [])
    program = subprocess.Popen(args, env=env)
    try:
        window = wait_for_window(env, program)
        geometry = xdotool(env, "getwindowgeometry", window).stdout
        if "1280x720" not in geometry:
            raise SystemExit(f"window is not 1280x720: {geometry}")
        # Let it present frames. The F1 check runs within the boot console (the first 1.92 s of the
        # production), whose upper left is dark, so the overlay's white text stands out there.
        time.sleep(0.3 if scenario == "f1" else 1.5)
        if program.poll() is not None:
            raise SystemExit(f"driftwane ended early with {program.returncode}")
        width, height, pixel = capture(env)
        lit = bright_pixels(pixel, 0, 0, width, height)
        print(f"screen {width}x{height}, {lit} bright samples before input")
        xdotool(env, "windowfocus", "--sync", window)

        if scenario == "f1":
            # The overlay's text starts at (12 s, 20 s) = (36, 60) and is drawn in white.
            before = bright_pixels(pixel, 30, 200, 700, 330)
            xdotool(env, "key", "F1")
            time.sleep(0.25)
            _, _, pixel = capture(env)
            after = bright_pixels(pixel, 30, 200, 700, 330)
            print(f"overlay area: {before} bright samples before F1, {after} after")
            if after <= before + 50:
                raise SystemExit("F1 did not show the overlay")
            xdotool(env, "key", "F1")
            time.sleep(0.25)
            _, _, pixel = capture(env)
            hidden = bright_pixels(pixel, 30, 200, 700, 330)
            print(f"overlay area after the second F1: {hidden}")
            if hidden >= after - 50:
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
        server.terminate()
        server.wait()


if __name__ == "__main__":
    main()
