#!/usr/bin/env python3
"""A creator's live loop under a real X server (Xvfb): driftwane --production FILE --watch plays a
production while this edits its colour, its text and its shader; each shows in the next frames at
the production time it had reached, and a shader that does not compile prints FILE:LINE: and keeps
the last good one on screen.

usage: production_watch.py DRIFTWANE
"""
import os
import re
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from live_run import capture, start_xvfb, xdotool  # noqa: E402
from xvfb_display import stop_server  # noqa: E402

TITLE = "watch test"
W, H = 640, 360

PRODUCTION = """title = "watch test"
scene only
  clock = restart
  use_bloom = off
  console_layer = on
  clear_color = {colour}
  text
    |
    |{text}
  pass = shader "band.frag"
end
schedule
  only 100 bars
end
"""

SHADER = """#version 110
// The scene as it is, with a band of one colour over its right quarter.
uniform sampler2D scene;
uniform vec2 resolution;
uniform float screen_time;
void main()
{{
    if (gl_FragCoord.x > 0.75 * resolution.x)
        gl_FragColor = vec4(vec3({band}) * (0.75 + 0.25 * sin(4.0 * screen_time)), 1.0);
    else
        gl_FragColor = texture2D(scene, gl_TexCoord[0].xy);
}}
"""


def save(path, text):
    """As editors save: a new file renamed over the old."""
    with open(path + ".new", "w") as f:
        f.write(text)
    os.replace(path + ".new", path)


def dominant(rgb):
    r, g, b = rgb
    if r > g + 40 and r > b + 40:
        return "red"
    if b > r + 40 and b > g + 40:
        return "blue"
    if g > r + 40 and g > b + 40:
        return "green"
    if r > g + 40 and b > g + 40:
        return "magenta"
    return "none"


def bright(pixel, x0, y0, x1, y1):
    return sum(1 for y in range(y0, y1) for x in range(x0, x1) if min(pixel(x, y)) > 120)


def main():
    driftwane = sys.argv[1]
    folder = tempfile.mkdtemp()
    production = os.path.join(folder, "watch.production")
    shader = os.path.join(folder, "band.frag")
    save(production, PRODUCTION.format(colour="#c00000", text="ab"))
    save(shader, SHADER.format(band="0.0, 1.0, 0.0"))
    started = start_xvfb()
    server, display = started
    env = dict(os.environ, DISPLAY=display, DRIFTWANE_NO_DIALOGS="1", SDL_AUDIODRIVER="dummy")
    env.pop("SDL_VIDEODRIVER", None)
    program = subprocess.Popen([driftwane, "--production", production, "--watch", "--window", "--size", f"{W}x{H}"],
                               env=env, stderr=subprocess.PIPE, text=True)
    lines = []
    reader = threading.Thread(target=lambda: lines.extend(iter(program.stderr.readline, "")), daemon=True)
    reader.start()
    try:
        deadline = time.time() + 30
        window = None
        while window is None:
            if time.time() > deadline or program.poll() is not None:
                raise SystemExit("no window appeared: " + "".join(lines))
            found = xdotool(env, "search", "--name", TITLE).stdout.split()
            window = found[-1] if found else None
            time.sleep(0.1)
        geometry = xdotool(env, "getwindowgeometry", window).stdout
        left, top = (int(v) for v in geometry.split("Position:")[1].split()[0].split(","))
        start = time.time()
        centre = (left + W // 3, top + H // 2)
        band = (left + W * 7 // 8, top + H // 2)
        text_area = (left + 36, top + 36, left + 330, top + 56)  # the console's first line of text

        def wait_for(what, check, seconds=5.0):
            limit = time.time() + seconds
            while True:
                _, _, pixel = capture(env)
                if check(pixel):
                    return pixel
                if time.time() > limit:
                    raise SystemExit(f"{what} never showed; centre {pixel(*centre)}, band {pixel(*band)}\n"
                                     + "".join(lines))
                time.sleep(0.05)

        def applied_count():
            return sum(1 for line in lines if " applied at " in line)

        def check_applied(before, what):
            limit = time.time() + 5
            while applied_count() <= before:
                if time.time() > limit:
                    raise SystemExit(f"{what}: no version applied\n" + "".join(lines))
                time.sleep(0.05)
            line = [line for line in lines if " applied at " in line][-1]
            at, ms = re.search(r"applied at ([0-9.]+) s of the production; save to frame ([0-9.]+) ms", line).groups()
            elapsed = time.time() - start
            print(f"{what}: applied at {float(at):.2f} s of the production ({elapsed:.2f} s since the window), "
                  f"save to frame {float(ms):.1f} ms")
            # The production time went on: not back to a screen's start, not ahead of the clock.
            if not (elapsed - 1.0 < float(at) < elapsed + 1.0):
                raise SystemExit(f"{what}: production time {at} s is not the time it had reached ({elapsed:.2f} s)")
            return float(at)

        pixel = wait_for("the first version", lambda p: dominant(p(*centre)) == "red" and dominant(p(*band)) == "green")
        text_before = bright(pixel, *text_area)
        time.sleep(3.0)  # a few seconds into the production: a reset to its start would show

        n = applied_count()
        save(production, PRODUCTION.format(colour="#0000c0", text="ab"))
        wait_for("the new colour", lambda p: dominant(p(*centre)) == "blue")
        t1 = check_applied(n, "colour")

        n = applied_count()
        save(production, PRODUCTION.format(colour="#0000c0", text="########################"))
        pixel = wait_for("the new text", lambda p: bright(p, *text_area) > text_before + 60)
        t2 = check_applied(n, "text")
        print(f"text area: {text_before} bright pixels before, {bright(pixel, *text_area)} after")

        n = applied_count()
        save(shader, SHADER.format(band="1.0, 0.0, 1.0"))
        wait_for("the new shader", lambda p: dominant(p(*band)) == "magenta")
        t3 = check_applied(n, "shader")
        if not (t1 < t2 < t3):
            raise SystemExit(f"production times of the edits do not go on: {t1}, {t2}, {t3}")

        n = len(lines)
        save(shader, SHADER.format(band="1.0, 0.0, 1.0").replace("vec3(1.0", "vec3(1.0 +"))
        limit = time.time() + 5
        # Line 9 of the file is the broken one: the driver's line numbers are the file's own.
        while not any(re.match(r".*band\.frag:9: ", line) for line in lines[n:]):
            if time.time() > limit:
                raise SystemExit("the broken shader printed no FILE:LINE: error\n" + "".join(lines))
            time.sleep(0.05)
        print("broken shader: " + [line for line in lines[n:] if "band.frag:" in line][0].strip())
        time.sleep(1.0)
        _, _, pixel = capture(env)
        if dominant(pixel(*band)) != "magenta" or program.poll() is not None:
            raise SystemExit(f"the last good shader is not on screen after a broken save: {pixel(*band)}")

        # The creator's keys: a bar on, back to the screen's start, and a pause that holds the picture.
        xdotool(env, "windowfocus", "--sync", window)

        def key_to(key, what):
            n = len(lines)
            xdotool(env, "key", key)
            limit = time.time() + 5
            while not any(line.startswith("driftwane: at ") for line in lines[n:]):
                if time.time() > limit:
                    raise SystemExit(f"{key} did not {what}\n" + "".join(lines))
                time.sleep(0.05)
            line = [line for line in lines[n:] if line.startswith("driftwane: at ")][0]
            return float(re.search(r"at ([0-9.]+) s", line).group(1))

        before = time.time() - start
        moved = key_to("Right", "seek a bar on")
        print(f"Right at {before:.2f} s: to {moved:.2f} s")
        if not (before + 1.92 - 1.0 < moved < before + 1.92 + 1.0):
            raise SystemExit(f"Right went to {moved} s from {before:.2f} s")
        if key_to("Home", "restart the screen") != 0.0:
            raise SystemExit("Home did not go back to the screen's start")
        samples = [(left + x, top + y) for x in range(W * 3 // 4 + 10, W - 20, 17) for y in range(20, H - 20, 29)]

        def two_looks():
            _, _, pixel = capture(env)
            first = [pixel(*p) for p in samples]
            time.sleep(0.7)
            _, _, pixel = capture(env)
            return first, [pixel(*p) for p in samples]

        first, second = two_looks()
        if first == second:
            raise SystemExit("the band does not move while playing: the pause check would prove nothing")
        xdotool(env, "key", "space")
        time.sleep(0.5)
        first, second = two_looks()
        if first != second:
            raise SystemExit("the picture moved while paused")
        xdotool(env, "key", "space")
        print("paused: the picture held still for 0.7 s")

        xdotool(env, "key", "Escape")
        code = program.wait(timeout=5)
        if code != 0:
            raise SystemExit(f"exit code {code}")
        print("ok")
    finally:
        if program.poll() is None:
            program.kill()
        stop_server(server)


if __name__ == "__main__":
    main()
