#!/usr/bin/env python3
"""Records what the live program plays through a real PulseAudio server (a null sink, clock-paced
like a sound card) and compares it sample by sample with the offline render (--render-audio).
Every place where the recording leaves the render and finds it again is a discontinuity: silence
or other samples inserted, samples skipped or repeated. The bar is 0.

usage: check_live_audio.py [--seconds S] [--load] [--long] [DRIFTWANE]
  --seconds S  length of each recording (default 60)
  --long       120 s each, unloaded and under load (the benchmark form)
  --load       only the run under `stress-ng --cpu $(nproc)`; --unloaded only the run without it
  --keep       keep the recordings and the program's output (kept anyway when a run fails)
  DRIFTWANE    the program (default build/app/driftwane beside this script)

Prints one line per run with the figures; exits 1 when any run has a discontinuity, 77 when
PulseAudio, Xvfb or (for the loaded run) stress-ng cannot start, so ctest reports a skip.
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xvfb_display import start_xvfb as start_xvfb_in, stop_server  # noqa: E402

RATE = 44100
FRAME = 4  # bytes per stereo sample
SKIP = 77
MATCH_FRAMES = 256            # samples that must agree to count as back in step
SEARCH_FRAMES = 4 * RATE      # how far a resync is searched for, either way


def skip(message):
    print(f"check_live_audio: skipped: {message}")
    sys.exit(SKIP)


def start_pulseaudio(work):
    if not shutil.which("pulseaudio") or not shutil.which("parec"):
        skip("pulseaudio or parec is not installed")
    socket = os.path.join(work, "pulse")
    env = dict(os.environ, HOME=work, XDG_RUNTIME_DIR=work, PULSE_RUNTIME_PATH=work, PULSE_STATE_PATH=work)
    server = subprocess.Popen(
        ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit", "--use-pid-file=no",
         "-L", "module-null-sink sink_name=null rate=44100 channels=2",
         "-L", f"module-native-protocol-unix auth-anonymous=1 socket={socket}"],
        env=env, stdout=subprocess.DEVNULL, stderr=open(os.path.join(work, "pulseaudio.log"), "w"))
    env["PULSE_SERVER"] = f"unix:{socket}"
    for _ in range(100):
        if server.poll() is not None:
            skip("pulseaudio does not start (see its log in " + work + ")")
        if os.path.exists(socket) and subprocess.run(["pactl", "info"], env=env, capture_output=True).returncode == 0:
            subprocess.run(["pactl", "set-default-sink", "null"], env=env, capture_output=True)
            return server, env
        time.sleep(0.1)
    server.kill()
    skip("pulseaudio does not answer")


def start_xvfb(env):
    if not shutil.which("Xvfb"):
        skip("Xvfb is not installed")
    started = start_xvfb_in(190)
    if started is None:
        skip("Xvfb does not start")
    server, display = started
    return server, dict(env, DISPLAY=display)


def pcm_of_wav(path):
    data = open(path, "rb").read()
    at = 12
    while at + 8 <= len(data):
        chunk, size = data[at:at + 4], int.from_bytes(data[at + 4:at + 8], "little")
        if chunk == b"data":
            return data[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)
    raise SystemExit(f"{path}: no data chunk")


def first_sound(pcm):
    stripped = len(pcm) - len(pcm.lstrip(b"\0"))
    return stripped // FRAME


def frame_find(haystack, needle, start, end):
    """First frame-aligned position of needle in haystack[start:end] (byte offsets), or -1."""
    at = haystack.find(needle, start, end)
    while at >= 0 and (at - start) % FRAME:
        at = haystack.find(needle, at + 1, end)
    return at


def compare(recorded, rendered):
    """Walks both streams from the tune's first sound. Returns (frames compared, events) where each
    event is (seconds into the tune, kind, samples inserted, render samples skipped (> 0) or
    repeated (< 0))."""
    r = first_sound(recorded) * FRAME
    s = first_sound(rendered) * FRAME
    events = []
    compared = 0
    step = 4096 * FRAME
    while r < len(recorded) - MATCH_FRAMES * FRAME and s < len(rendered) - MATCH_FRAMES * FRAME:
        n = min(step, len(recorded) - r, len(rendered) - s)
        n -= n % FRAME
        if recorded[r:r + n] == rendered[s:s + n]:
            r += n
            s += n
            compared += n // FRAME
            continue
        # Narrow down to the first differing frame.
        lo, hi = 0, n // FRAME
        while hi - lo > 1:
            mid = (lo + hi) // 2
            if recorded[r:r + mid * FRAME] == rendered[s:s + mid * FRAME]:
                lo = mid
            else:
                hi = mid
        if recorded[r:r + FRAME] != rendered[s:s + FRAME]:
            lo = 0
        r += lo * FRAME
        s += lo * FRAME
        compared += lo
        at_seconds = s / FRAME / RATE
        # Find the step again: silence the device inserted is passed over, then what the recording
        # plays next is looked for in the render around here (later: samples skipped; earlier:
        # samples repeated), and failing that the render's next samples later in the recording
        # (other samples inserted). The nearest match wins.
        span = MATCH_FRAMES * FRAME
        rest = recorded[r:r + SEARCH_FRAMES * FRAME]
        silent = (len(rest) - len(rest.lstrip(b"\0"))) // FRAME
        r2 = r + silent * FRAME
        needle = recorded[r2:r2 + span]
        candidates = []
        ahead = frame_find(rendered, needle, s, min(len(rendered), s + SEARCH_FRAMES * FRAME + span))
        if ahead >= 0:
            candidates.append(((ahead - s) // FRAME, silent, r2, ahead))
        low = max(0, s - SEARCH_FRAMES * FRAME)
        behind = rendered.rfind(needle, low, s + span - FRAME)
        while behind >= 0 and (behind - low) % FRAME:
            behind = rendered.rfind(needle, low, behind + span - 1)
        if behind >= 0 and behind < s:
            candidates.append(((s - behind) // FRAME, silent, r2, behind))
        if not candidates:
            found = frame_find(recorded, rendered[s:s + span], r, min(len(recorded), r + SEARCH_FRAMES * FRAME))
            if found >= 0:
                candidates.append((0, (found - r) // FRAME, found, s))
        if not candidates:
            if not recorded[r:].strip(b"\0"):
                break  # the program has ended: nothing but silence follows
            events.append((at_seconds, "lost step", 0, 0))
            break
        _, inserted, r, new_s = min(candidates)
        events.append((at_seconds, "step", inserted, (new_s - s) // FRAME))
        s = new_s
    return compared, events


def record_run(program, env, seconds, load, work, rendered):
    label = "under stress-ng --cpu %d" % os.cpu_count() if load else "unloaded"
    raw = os.path.join(work, "load.raw" if load else "idle.raw")
    stress = None
    if load:
        if not shutil.which("stress-ng"):
            skip("stress-ng is not installed")
        stress = subprocess.Popen(["stress-ng", "--cpu", str(os.cpu_count()), "--quiet"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(1.0)
        if stress.poll() is not None:
            skip("stress-ng does not start")
    try:
        recorder = subprocess.Popen(["parec", "--device=null.monitor", "--format=s16le", f"--rate={RATE}",
                                     "--channels=2", "--latency-msec=250", raw], env=env,
                                    stderr=subprocess.DEVNULL)
        time.sleep(0.5)
        live_env = dict(env, SDL_AUDIODRIVER="pulseaudio", DRIFTWANE_NO_DIALOGS="1")
        live_env.pop("SDL_VIDEODRIVER", None)
        log = open(os.path.join(work, "live-%s.log" % ("load" if load else "idle")), "w+")
        live = subprocess.Popen([program, "--window"], env=live_env, stdout=log, stderr=log)
        # The recording's length in audio from the tune's first sound, not wall time: the program
        # starts slowly under load.
        deadline = time.time() + seconds + 120
        start = None
        while time.time() < deadline and live.poll() is None:
            time.sleep(0.25)
            size = os.path.getsize(raw) if os.path.exists(raw) else 0
            if start is None and size > 0:
                data = open(raw, "rb").read()
                if data.strip(b"\0"):
                    start = first_sound(data) * FRAME
            if start is not None and size >= start + int((seconds + 0.5) * RATE) * FRAME:
                break
        live.send_signal(signal.SIGTERM)
        try:
            code = live.wait(timeout=15)
        except subprocess.TimeoutExpired:
            live.kill()
            code = "killed"
        time.sleep(0.3)
        recorder.terminate()
        recorder.wait(timeout=10)
    finally:
        if stress:
            stress.terminate()
            try:
                stress.wait(timeout=10)
            except subprocess.TimeoutExpired:
                stress.kill()
    log.seek(0)
    report = [line.strip() for line in log if line.startswith("driftwane: audio")]
    recorded = open(raw, "rb").read()
    begin = first_sound(recorded) * FRAME
    recorded = recorded[:begin + int(seconds * RATE) * FRAME]
    compared, events = compare(recorded, rendered)
    inserted = sum(i for _, _, i, _ in events)
    skipped = sum(max(0, d) for _, _, _, d in events)
    repeated = sum(max(0, -d) for _, _, _, d in events)
    print(f"{label}: {compared / RATE:.1f} s of the tune compared, {len(events)} discontinuities "
          f"({inserted} samples inserted, {skipped} skipped, {repeated} repeated); program exit {code}"
          + (f"; its report: {report[0]}" if report else ""))
    for at, kind, inserted_here, moved in events[:20]:
        if kind == "lost step":
            print(f"  at {at:8.3f} s: the recording no longer follows the render")
            continue
        what = [f"{inserted_here} samples inserted"] if inserted_here else []
        if moved:
            what.append(f"{abs(moved)} samples {'skipped' if moved > 0 else 'repeated'}")
        print(f"  at {at:8.3f} s: " + ", ".join(what))
    ok = not events and compared >= (seconds - 1) * RATE
    if compared < (seconds - 1) * RATE:
        print(f"  only {compared / RATE:.1f} s recorded of the {seconds} s asked for")
    return ok


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--seconds", type=float, default=60.0)
    parser.add_argument("--long", action="store_true")
    parser.add_argument("--load", action="store_true")
    parser.add_argument("--unloaded", action="store_true")
    parser.add_argument("--keep", action="store_true", help="keep the recordings and logs")
    parser.add_argument("program", nargs="?",
                        default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "build", "app",
                                             "driftwane"))
    args = parser.parse_args()
    seconds = 120.0 if args.long else args.seconds
    runs = [True] if args.load else [False] if args.unloaded else [False, True]

    work = tempfile.mkdtemp(prefix="driftwane_live_audio_")
    wav = os.path.join(work, "render.wav")
    if subprocess.run([args.program, "--render-audio", wav], stderr=subprocess.DEVNULL).returncode != 0:
        raise SystemExit("--render-audio failed")
    rendered = pcm_of_wav(wav)

    pulse, env = start_pulseaudio(work)
    xvfb = None
    try:
        xvfb, env = start_xvfb(env)
        results = [record_run(args.program, env, seconds, load, work, rendered) for load in runs]
    finally:
        if xvfb:
            stop_server(xvfb)
        pulse.terminate()
        try:
            pulse.wait(timeout=10)
        except subprocess.TimeoutExpired:
            pulse.kill()
    if all(results) and not args.keep:
        shutil.rmtree(work, ignore_errors=True)
        return 0
    print(f"recordings and logs kept in {work}")
    return 1


if __name__ == "__main__":
    sys.exit(main())
