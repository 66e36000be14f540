#!/usr/bin/env python3
"""The production's frames against our sync editor stand-in (no X server: SDL's offscreen video).
A test production's clear colour follows a track. Its red is measured on each still against a
calibration run (step keys of known values), so that a key's effect is read back as a value:

  - the four key types between two keys give the values their formulas say (a table);
  - a key moved (deleted at its row, set at another) and a key deleted change the frames so;
  - the editor's SAVE_TRACKS writes track files; played back with --tracks, --screenshot gives the
    same stills byte for byte as the live link, and so does --capture --jobs 3 at the same frames.

With STARTER (the starter production) it also checks that the starter's own track files are read
without complaint and move its frames: its stills differ from those with no track files.

usage: sync_frames.py DRIFTWANE SYNC_EDITOR PRODUCTION [STARTER]
"""
import array
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from sync_live import Editor  # noqa: E402

SIZE = (400, 226)
FPS = 25
ROW_SECONDS = 0.06
TRACK = "plain:red"
TOLERANCE = 0.012  # in track value; the key types differ by 0.025 or more where they are checked


def shape(kind, t):
    return {"step": 0.0, "linear": t, "smooth": t * t * (3 - 2 * t), "ramp": t * t}[kind]


def red_mean(png):
    raw = subprocess.run(["ffmpeg", "-v", "error", "-i", png, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                         check=True, capture_output=True).stdout
    w, h = SIZE
    pixels = array.array("B", raw)
    total = count = 0
    for y in range(h // 4, 3 * h // 4):
        row = y * w * 3
        for x in range(w // 4, 3 * w // 4):
            total += pixels[row + 3 * x]
            count += 1
    return total / count


def run(program, editor_program, production, work, name, commands, rows, save_to=None, tracks=None):
    """One deterministic run: stills at the given rows, the keys sent first. Returns the stills."""
    shots = [os.path.join(work, f"{name}-{row}.png") for row in rows]
    args = [program, "--production", production, "--size", f"{SIZE[0]}x{SIZE[1]}", "--fps", str(FPS)]
    for row, shot in zip(rows, shots):
        args += ["--screenshot", f"{row * ROW_SECONDS:.2f}:{shot}"]
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", DRIFTWANE_NO_DIALOGS="1", SDL_AUDIODRIVER="dummy")
    if tracks is not None:
        subprocess.run(args + ["--tracks", tracks], env=env, check=True, timeout=120)
        return shots
    editor = Editor(editor_program)
    try:
        port = editor.must("listen 0")
        args += ["--sync", f"127.0.0.1:{port}"]
        if save_to:
            args += ["--tracks", save_to]
        program_run = subprocess.Popen(args, env=env)
        editor.must("accept 30000")
        editor.must(f"track {TRACK} 5000")
        for c in commands:
            editor.must(c)
        if save_to:
            editor.must("save")
        if program_run.wait(timeout=120) != 0:
            raise SystemExit(f"FAIL: the run {name} ended with {program_run.returncode}")
    finally:
        editor.close()
    return shots


def starter_tracks(program, starter, work):
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", DRIFTWANE_NO_DIALOGS="1", SDL_AUDIODRIVER="dummy")
    empty = os.path.join(work, "no-tracks")
    os.makedirs(empty, exist_ok=True)
    stills = {}
    for name, extra in (("own", []), ("none", ["--tracks", empty])):
        stills[name] = [os.path.join(work, f"starter-{name}-{t}.png") for t in ("5.40", "13.80")]
        shots = sum((["--screenshot", f"{t}:{p}"] for t, p in zip(("5.40", "13.80"), stills[name])), [])
        result = subprocess.run([program, "--production", starter, "--size", f"{SIZE[0]}x{SIZE[1]}"] + extra + shots,
                                env=env, capture_output=True, text=True, timeout=120)
        if result.returncode != 0 or "stays at 0" in result.stderr:
            return [f"the starter production with {name} tracks: exit {result.returncode}, {result.stderr.strip()}"]
    failures = []
    for own, none in zip(stills["own"], stills["none"]):
        if open(own, "rb").read() == open(none, "rb").read():
            failures.append(f"the starter's track files change nothing in {os.path.basename(own)}")
    print("starter production: its track files move its frames" if not failures else failures[0])
    return failures


def main():
    program, editor_program, production = sys.argv[1:4]
    work = tempfile.mkdtemp(prefix="sync_frames_")
    failures = []
    ok = False
    try:
        # Calibration: a step key every 8 rows, 0 to 0.45, each still in the middle of its value.
        values = [0.05 * i for i in range(10)]
        commands = [f"key {TRACK} {8 * i} {v:.2f} step" for i, v in enumerate(values)]
        stills = run(program, editor_program, production, work, "calibration", commands, [8 * i + 4 for i in range(10)])
        measured = [red_mean(s) for s in stills]
        print("calibration (value: mean red):", ", ".join(f"{v:.2f}: {m:.1f}" for v, m in zip(values, measured)))
        if any(b <= a for a, b in zip(measured, measured[1:])):
            raise SystemExit("FAIL: the calibration's red does not grow with the value")

        def value_of(png):
            """The value whose calibration red this still's is (linear between calibration points and
            beyond the ends, where the display's grain moves a still's red by a little)."""
            m = red_mean(png)
            i = 0
            while i < len(values) - 2 and m > measured[i + 1]:
                i += 1
            return values[i] + (values[i + 1] - values[i]) * (m - measured[i]) / (measured[i + 1] - measured[i])

        # The four key types from 0 at row 0 to 0.4 at row 64, read at rows 16, 32 and 48.
        print("key type  row  formula  frame")
        for kind in ("step", "linear", "smooth", "ramp"):
            rows = [16, 32, 48]
            stills = run(program, editor_program, production, work, kind,
                         [f"key {TRACK} 0 0 {kind}", f"key {TRACK} 64 0.4 step"], rows)
            for row, still in zip(rows, stills):
                want = 0.4 * shape(kind, row / 64)
                got = value_of(still)
                print(f"{kind:8} {row:4}  {want:7.4f}  {got:6.4f}")
                if not abs(got - want) <= TOLERANCE:
                    failures.append(f"{kind} at row {row}: the frame shows {got:.4f}, the formula says {want:.4f}")

        # Moved: the end key goes from row 64 to row 32; deleted: the start key goes, the end value holds.
        stills = run(program, editor_program, production, work, "moved",
                     [f"key {TRACK} 0 0 linear", f"key {TRACK} 64 0.4 step", f"delete {TRACK} 64",
                      f"key {TRACK} 32 0.4 step"], [16, 48])
        for row, still, want in zip([16, 48], stills, [0.2, 0.4]):
            got = value_of(still)
            print(f"moved key, row {row}: formula {want:.4f}, frame {got:.4f}")
            if not abs(got - want) <= TOLERANCE:
                failures.append(f"after the move, row {row} shows {got:.4f}, not {want:.4f}")
        stills = run(program, editor_program, production, work, "deleted",
                     [f"key {TRACK} 0 0 linear", f"key {TRACK} 64 0.3 step", f"delete {TRACK} 0"], [16])
        got = value_of(stills[0])
        print(f"deleted key, row 16: formula 0.3000, frame {got:.4f}")
        if not abs(got - 0.3) <= TOLERANCE:
            failures.append(f"after the delete, row 16 shows {got:.4f}, not 0.3")

        # Saved and played back: the same stills, from --screenshot and from a capture in 3 jobs.
        tracks = os.path.join(work, "saved")
        rows = [16, 32, 48]
        live = run(program, editor_program, production, work, "live",
                   [f"key {TRACK} 0 0.05 smooth", f"key {TRACK} 40 0.35 ramp", f"key {TRACK} 60 0.1 step"], rows,
                   save_to=tracks)
        saved = sorted(os.listdir(tracks))
        print("saved:", ", ".join(saved))
        if "sync_plain-3Ared.track" not in saved or "sync_plain-3Agreen.track" not in saved:
            failures.append(f"the saved track files are {saved}")
        played = run(program, editor_program, production, work, "played", [], rows, tracks=tracks)
        capture = os.path.join(work, "capture")
        env = dict(os.environ, SDL_VIDEODRIVER="offscreen", DRIFTWANE_NO_DIALOGS="1", SDL_AUDIODRIVER="dummy")
        subprocess.run([program, "--production", production, "--size", f"{SIZE[0]}x{SIZE[1]}", "--fps", str(FPS),
                        "--tracks", tracks, "--capture", capture, "--from", "0", "--to", "3", "--jobs", "3"],
                       env=env, check=True, timeout=300, stderr=subprocess.DEVNULL)
        for row, a, b in zip(rows, live, played):
            frame = os.path.join(capture, "frame_%06d.png" % round(row * ROW_SECONDS * FPS))
            same_files = open(a, "rb").read() == open(b, "rb").read()
            same_capture = os.path.exists(frame) and open(a, "rb").read() == open(frame, "rb").read()
            print(f"row {row}: live link = track files {same_files}, = capture --jobs 3 {same_capture}")
            if not same_files or not same_capture:
                failures.append(f"row {row}: the live link's still differs from the track files' playback")
        if len(sys.argv) > 4:
            failures += starter_tracks(program, sys.argv[4], work)
        for f in failures:
            print("FAIL: " + f)
        ok = not failures
    finally:
        if ok:
            shutil.rmtree(work, ignore_errors=True)
        else:
            print(f"kept {work}")
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
