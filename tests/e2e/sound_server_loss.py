#!/usr/bin/env python3
"""The sound server dies while a program plays, and comes back: the program says so once on
standard error, goes on in time without sound, and is heard again once the server is back.

usage: sound_server_loss.py DRIFTWANE_TUNE DRIFTWANE EXAMPLES_DIR

driftwane-tune play plays a song with a kick at the start of bar 0 and of bar 5 (9.6 s later). A
PulseAudio server with a null sink is recorded; it is killed 0.5 s after that kick is heard, started
again 2.5 s later and recorded again. The kick of bar 5 must come where the song's time puts it,
9.6 s after the first one (within 0.3 s), not later by the time the server was away (2.5 s, up to
3 s more until the device is opened again, and the 1.5 s the server takes to start a new stream:
the cursor runs in real time through all of it). Then the production (under Xvfb) loses its server
the same way: one line when it goes, one when it is back, and it is heard again. Every server
started here is ended here. Exit 77 (skipped) without pulseaudio, parec or Xvfb.
"""
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from xvfb_display import start_xvfb, stop_server  # noqa: E402

SKIP = 77
RATE = 44100
GONE = "the sound server went away; going on in time without sound"
BACK = "the sound server is back; the sound goes on"


def skip(message):
    print(f"sound_server_loss: skipped: {message}")
    sys.exit(SKIP)


class Server:
    """A PulseAudio server with a null sink on a socket of its own, and recordings of its sink."""

    def __init__(self, work):
        self.work = work
        self.socket = os.path.join(work, "pulse")
        self.env = dict(os.environ, HOME=work, XDG_RUNTIME_DIR=work, PULSE_RUNTIME_PATH=work, PULSE_STATE_PATH=work,
                        PULSE_SERVER=f"unix:{self.socket}")
        self.process = None
        self.recorders = []

    def start(self):
        self.process = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit", "--use-pid-file=no",
             "-L", "module-null-sink sink_name=null rate=44100 channels=2",
             "-L", f"module-native-protocol-unix auth-anonymous=1 socket={self.socket}"],
            env=self.env, stdout=subprocess.DEVNULL, stderr=open(os.path.join(self.work, "pulseaudio.log"), "a"))
        for _ in range(100):
            if self.process.poll() is not None:
                skip("pulseaudio does not start")
            if subprocess.run(["pactl", "info"], env=self.env, capture_output=True).returncode == 0:
                subprocess.run(["pactl", "set-default-sink", "null"], env=self.env, capture_output=True)
                return
            time.sleep(0.1)
        skip("pulseaudio does not answer")

    def record(self, path):
        """Starts recording the sink; returns the wall time at which it began."""
        recorder = subprocess.Popen(["parec", "--device=null.monitor", "--format=s16le", f"--rate={RATE}",
                                     "--channels=2", "--latency-msec=50", path], env=self.env,
                                    stderr=subprocess.DEVNULL)
        self.recorders.append(recorder)
        began = time.time()
        for _ in range(100):  # the stream is up once the file exists
            if os.path.exists(path):
                break
            time.sleep(0.02)
        return began

    def kill(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait(timeout=10)
        for recorder in self.recorders:
            if recorder.poll() is None:
                recorder.terminate()
                try:
                    recorder.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    recorder.kill()
                    recorder.wait()
        self.recorders = []


def first_sound(path, threshold=1000):
    """Seconds from the recording's start to its first loud sample, or None."""
    data = open(path, "rb").read() if os.path.exists(path) else b""
    values = struct.unpack("<%dh" % (len(data) // 2), data[:len(data) // 2 * 2])
    for i, v in enumerate(values):
        if abs(v) >= threshold:
            return i // 2 / RATE
    return None


def lines_with(text, needle):
    return sum(1 for line in text.splitlines() if needle in line)


def stop(program):
    if program.poll() is None:
        program.send_signal(signal.SIGTERM)
        try:
            program.wait(timeout=15)
        except subprocess.TimeoutExpired:
            program.kill()
            program.wait()


def check_play(tune, examples, server, work, failures):
    song = os.path.join(work, "two_kicks.song")
    with open(song, "w") as f:
        f.write(f"ticks_per_beat 144\ntempo 125\nrows_per_beat 4\npatches {examples}/patches\n"
                "channel 10 program=kick cc7=100\npattern kick channel 10\n0 C2:127/2\n"
                "bar 0: kick\nbar 5: kick\nend 7\n")
    server.start()
    first_began = server.record(os.path.join(work, "before.raw"))
    time.sleep(0.3)
    err_path = os.path.join(work, "play.err")
    play = subprocess.Popen([tune, "play", song], env=dict(server.env, SDL_AUDIODRIVER="pulseaudio"),
                            stdout=subprocess.DEVNULL, stderr=open(err_path, "w"))
    try:
        # The server goes once bar 0's kick has been heard (a busy machine starts the program late).
        for _ in range(100):
            if first_sound(os.path.join(work, "before.raw")) is not None:
                break
            time.sleep(0.1)
        time.sleep(0.5)
        server.kill()
        time.sleep(2.5)
        server.start()
        second_began = server.record(os.path.join(work, "after.raw"))
        play.wait(timeout=30)  # the song's 13.4 s (and its tail) play out
    finally:
        stop(play)
        server.kill()
    err = open(err_path).read()
    first = first_sound(os.path.join(work, "before.raw"))
    second = first_sound(os.path.join(work, "after.raw"))
    if play.returncode != 0:
        failures.append(f"play ended with {play.returncode}")
    if lines_with(err, GONE) != 1 or lines_with(err, BACK) != 1:
        failures.append("play did not say once that the server went and once that it came back:\n" + err)
    if first is None or second is None:
        failures.append(f"play was not heard before ({first}) or after ({second}) the server's return")
        return
    heard_bar0 = first_began + first
    heard_bar5 = second_began + second
    late = heard_bar5 - heard_bar0 - 9.6
    print(f"play: bar 5's kick heard {heard_bar5 - heard_bar0:.2f} s after bar 0's (the song says 9.60 s)")
    if abs(late) > 0.3:
        failures.append(f"play: bar 5 came {late:+.2f} s off its time: the song did not go on while the server was away")


def check_production(program, server, work, failures):
    started = start_xvfb(300)
    if started is None:
        skip("Xvfb does not start")
    xvfb, display = started
    server.start()
    env = dict(server.env, DISPLAY=display, SDL_AUDIODRIVER="pulseaudio", DRIFTWANE_NO_DIALOGS="1")
    env.pop("SDL_VIDEODRIVER", None)
    err_path = os.path.join(work, "live.err")
    live = subprocess.Popen([program, "--window"], env=env, stdout=subprocess.DEVNULL, stderr=open(err_path, "w"))
    try:
        time.sleep(4.0)
        server.kill()
        time.sleep(2.5)
        if live.poll() is not None:
            failures.append(f"the production ended ({live.returncode}) when its sound server went away")
            return
        server.start()
        server.record(os.path.join(work, "live_after.raw"))
        time.sleep(6.0)
        if live.poll() is not None:
            failures.append(f"the production ended ({live.returncode}) after its sound server came back")
    finally:
        stop(live)
        server.kill()
        stop_server(xvfb)
    err = open(err_path).read()
    if lines_with(err, GONE) != 1 or lines_with(err, BACK) != 1:
        failures.append("the production did not say once that the server went and once that it came back:\n" + err)
    if first_sound(os.path.join(work, "live_after.raw")) is None:
        failures.append("the production was not heard after its sound server came back")
    if live.returncode != 0:
        failures.append(f"the production ended with {live.returncode} at SIGTERM")


def main():
    tune, program, examples = sys.argv[1], sys.argv[2], os.path.realpath(sys.argv[3])
    for needed in ("pulseaudio", "parec", "pactl", "Xvfb"):
        if not shutil.which(needed):
            skip(f"{needed} is not installed")
    work = tempfile.mkdtemp(prefix="driftwane_server_loss_")
    server = Server(work)
    failures = []
    try:
        check_play(tune, examples, server, work, failures)
        check_production(program, server, work, failures)
    finally:
        server.kill()
    for f in failures:
        print("FAIL: " + f)
    if failures:
        print(f"logs in {work}")
        sys.exit(1)
    shutil.rmtree(work, ignore_errors=True)
    print("sound server loss: all passed")


if __name__ == "__main__":
    main()
