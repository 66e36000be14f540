#!/usr/bin/env python3
"""The live program under Xvfb linked to our sync editor stand-in, its sound going to a PulseAudio
null sink and recorded: the production reports its rows while it plays and none while paused; the
music stops while paused; a seek to a row while paused and the resume play the music from that
row's place (the recording after the pause matches the offline render at that time, within a
row); the rows reported after the resume start at that row, and after a seek backwards at that one;
without a sound device a seek lands on its row too.

usage: sync_live.py DRIFTWANE SYNC_EDITOR
Exits 77 (a skip for ctest) when PulseAudio or Xvfb cannot start.
"""
import array
import math
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from check_live_audio import RATE, FRAME, pcm_of_wav, start_pulseaudio, start_xvfb  # noqa: E402
from xvfb_display import stop_server  # noqa: E402

SEEK_ROW = 1600          # 96 s into the production at 8 rows per 0.48 s beat
ROW_SECONDS = 0.06
BLOCK = 220              # envelope block: 5 ms


class Editor:
    def __init__(self, program):
        self.process = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def ask(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        answer = self.process.stdout.readline().strip()
        print(f"  editor: {line} -> {answer}")
        return answer

    def must(self, line):
        answer = self.ask(line)
        if not answer.startswith("ok"):
            raise SystemExit(f"FAIL: editor command '{line}' answered '{answer}'")
        return answer[3:]

    def close(self):
        try:
            self.ask("quit")
        except BrokenPipeError:
            pass
        self.process.wait(timeout=10)


def envelope(pcm, start_frame, frames):
    """RMS per 5 ms block of the left and right sum, from start_frame on."""
    samples = array.array("h")
    samples.frombytes(pcm[start_frame * FRAME:(start_frame + frames) * FRAME])
    out = []
    for b in range(0, len(samples) // 2 - BLOCK + 1, BLOCK):
        chunk = samples[2 * b:2 * (b + BLOCK)]
        out.append(math.sqrt(sum(float(v) * v for v in chunk) / len(chunk)))
    return out


def correlation(a, b):
    n = min(len(a), len(b))
    ma, mb = sum(a[:n]) / n, sum(b[:n]) / n
    num = sum((a[i] - ma) * (b[i] - mb) for i in range(n))
    den = math.sqrt(sum((a[i] - ma) ** 2 for i in range(n)) * sum((b[i] - mb) ** 2 for i in range(n)))
    return num / den if den else 0.0


def silent_gaps(pcm, threshold=8, min_frames=RATE // 2):
    """(first, end) frames of the silent stretches of at least min_frames."""
    samples = array.array("h")
    samples.frombytes(pcm[:len(pcm) - len(pcm) % FRAME])
    gaps, start = [], None
    for f in range(0, len(samples) // 2):
        quiet = abs(samples[2 * f]) <= threshold and abs(samples[2 * f + 1]) <= threshold
        if quiet and start is None:
            start = f
        elif not quiet and start is not None:
            if f - start >= min_frames:
                gaps.append((start, f))
            start = None
    return gaps


def seek_without_sound(program, editor_program, env):
    """No sound device (the output's start fails and the production runs on the counter): a seek
    still lands on its row at the next frame."""
    editor = Editor(editor_program)
    port = editor.must("listen 0")
    quiet_env = dict(env, SDL_AUDIODRIVER="no-such-driver", DRIFTWANE_NO_DIALOGS="1")
    live = subprocess.Popen([program, "--window", "--sync", f"127.0.0.1:{port}"], env=quiet_env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        editor.must("accept 30000")
        editor.must("wait-row 1 100000 10000")
        editor.must("rows 200")
        editor.must("row 800")
        rows = [int(r) for r in editor.must("rows 1000").split()]
        rows = rows[next((i for i, r in enumerate(rows) if r >= 800), len(rows)):]
    finally:
        live.terminate()
        live.wait(timeout=15)
        editor.close()
    if not rows or rows[0] != 800 or rows[-1] > 830:
        return [f"without sound, rows after a seek to 800: {rows[:5]}"]
    return []


def main():
    program, editor_program = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp(prefix="sync_live_")
    ok = False
    pulse = xvfb = recorder = live = editor = None
    try:
        rendered_wav = os.path.join(work, "render.wav")
        subprocess.run([program, "--render-audio", rendered_wav], check=True, stderr=subprocess.DEVNULL,
                       env=dict(os.environ, SDL_AUDIODRIVER="dummy"))
        rendered = pcm_of_wav(rendered_wav)
        pulse, env = start_pulseaudio(work)
        xvfb, env = start_xvfb(env)
        editor = Editor(editor_program)
        port = editor.must("listen 0")
        raw = os.path.join(work, "recording.raw")
        recorder = subprocess.Popen(["parec", "--device=null.monitor", "--format=s16le", f"--rate={RATE}",
                                     "--channels=2", "--latency-msec=50", raw], env=env, stderr=subprocess.DEVNULL)
        log = open(os.path.join(work, "live.log"), "w+")
        live_env = dict(env, SDL_AUDIODRIVER="pulseaudio", DRIFTWANE_NO_DIALOGS="1")
        live = subprocess.Popen([program, "--window", "--sync", f"127.0.0.1:{port}"], env=live_env, stdout=log,
                                stderr=log)
        editor.must("accept 30000")
        first = editor.must("wait-row 1 100000 10000")
        print(f"playing: row {first} reported")
        editor.must("pause 1")
        editor.must("rows 500")  # reports sent before the pause arrived
        paused_rows = editor.must("rows 1500")
        editor.must(f"row {SEEK_ROW}")
        still_rows = editor.must("rows 1000")
        editor.must("pause 0")
        rows_after = [int(r) for r in editor.must("rows 2000").split()]
        time.sleep(2.0)
        # Backwards while playing: the schedule starts over and catches up; rows go on from there.
        editor.must("rows 200")  # reports on their way before the seek
        editor.must("row 400")
        rows_back = [int(r) for r in editor.must("rows 2000").split()]
        # Reports already on their way when the seek left are passed over.
        rows_back = rows_back[next((i for i, r in enumerate(rows_back) if r < 1000), len(rows_back)):]
        failures = []
        if not rows_back or rows_back[0] != 400 or rows_back != sorted(rows_back) or not 405 <= rows_back[-1] <= 440:
            failures.append(f"rows after a seek back to 400: {rows_back}")
        if paused_rows or still_rows:
            failures.append(f"rows reported while paused: '{paused_rows}' '{still_rows}'")
        if not rows_after or rows_after[0] != SEEK_ROW:
            failures.append(f"the first row reported after the resume is not {SEEK_ROW}: {rows_after[:3]}")
        if not rows_after or rows_after != sorted(rows_after) or not (25 <= rows_after[-1] - SEEK_ROW <= 45):
            failures.append(f"rows after the resume do not move on at about 16.7 per second: {rows_after[:5]} .. "
                            f"{rows_after[-3:]}")

        live.terminate()
        live.wait(timeout=15)
        time.sleep(0.3)
        recorder.terminate()
        recorder.wait(timeout=10)
        recorded = open(raw, "rb").read()
        gaps = [g for g in silent_gaps(recorded) if g[0] > RATE // 10]
        if not gaps:
            failures.append("the music did not stop while paused")
        else:
            first_gap = max(gaps, key=lambda g: g[1] - g[0])
            pause_seconds = (first_gap[1] - first_gap[0]) / RATE
            print(f"silence while paused: {pause_seconds:.2f} s")
            if pause_seconds < 2.0:
                failures.append(f"the music stopped only {pause_seconds:.2f} s of a 3.5 s pause")
            # What follows the silence against the render around the seeked row's time: the
            # envelopes must agree best within a row of it, and clearly better than anywhere else
            # (the synthesizer's tails from before the seek are missing, so they never agree fully).
            frames = 3 * RATE
            heard = envelope(recorded, first_gap[1], frames)
            target = round(SEEK_ROW * ROW_SECONDS * RATE)
            scores = [(correlation(heard, envelope(rendered, target + d * BLOCK, frames)), d * BLOCK * 1000.0 / RATE)
                      for d in range(-100, 101, 2)]
            best, best_ms = max(scores)
            elsewhere = max(c for c, ms in scores if abs(ms) >= 100)
            print(f"music after the resume matches the render at row {SEEK_ROW} {best_ms:+.0f} ms (envelope "
                  f"correlation {best:.3f}; at least 100 ms away at best {elsewhere:.3f})")
            if abs(best_ms) > ROW_SECONDS * 1000 or best < 0.6 or best - elsewhere < 0.1:
                failures.append("the music after the resume does not follow the row")
        failures += seek_without_sound(program, editor_program, env)
        for f in failures:
            print("FAIL: " + f)
        ok = not failures
    finally:
        for p in (live, recorder):
            if p and p.poll() is None:
                p.kill()
                p.wait()
        if editor:
            editor.close()
        if xvfb:
            stop_server(xvfb)
        if pulse:
            pulse.terminate()
            pulse.wait(timeout=10)
        if ok:
            shutil.rmtree(work, ignore_errors=True)
        else:
            print(f"kept {work}")
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
