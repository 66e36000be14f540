#!/usr/bin/env python3
"""How the live program ends when something outside it fails or asks it to stop: the exit code and
the line it leaves on standard error.

usage: live_failures.py DRIFTWANE SCENARIO
  no_display   no X server and no video driver chosen: exit 1, says there is no display
  gl_refused   the GL context cannot be created (Mesa held to GL 1.4): exit 1 with the system's text
  x_gone       the X server ends during the run: exit 1, the sound stopped, no crash
  sigterm      SIGTERM ends it as Escape does (exit 0), without sound it says it runs silent
  sigint       SIGINT likewise
"""
import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from xvfb_display import start_xvfb as start_xvfb_in, stop_server  # noqa: E402


def start_xvfb():
    started = start_xvfb_in(240)
    if started is None:
        raise SystemExit("cannot start Xvfb")
    return started


def base_env():
    env = dict(os.environ, DRIFTWANE_NO_DIALOGS="1", SDL_AUDIODRIVER="dummy")
    for name in ("SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY"):
        env.pop(name, None)
    return env


def run_to_end(program, env, seconds=60):
    done = subprocess.run([program, "--window"], env=env, capture_output=True, text=True, timeout=seconds)
    return done.returncode, done.stderr


def started(live):
    """Waits until the program has run its first frames (it draws one before the loop)."""
    time.sleep(3.0)
    if live.poll() is not None:
        raise SystemExit(f"the program ended early with {live.returncode}: {live.stderr.read()}")


def expect(condition, message, stderr):
    if not condition:
        raise SystemExit(f"{message}\nstandard error:\n{stderr}")


def main():
    program, scenario = sys.argv[1], sys.argv[2]
    env = base_env()
    if scenario == "no_display":
        code, err = run_to_end(program, env)
        expect(code == 1, f"exit {code}, expected 1", err)
        expect("no display to show the production on" in err, "no message about the display", err)
        return
    server, display = start_xvfb()
    env["DISPLAY"] = display
    try:
        if scenario == "gl_refused":
            env["MESA_GL_VERSION_OVERRIDE"] = "1.4"
            code, err = run_to_end(program, env)
            expect(code == 1, f"exit {code}, expected 1", err)
            expect("Could not create GL context" in err, "the system's reason is not shown", err)
            return
        if scenario in ("sigterm", "sigint"):
            env["SDL_AUDIODRIVER"] = "no_such_driver"
        live = subprocess.Popen([program, "--window"], env=env, stderr=subprocess.PIPE, text=True)
        started(live)
        if scenario == "x_gone":
            server.terminate()
            server.wait(timeout=10)
        else:
            live.send_signal(signal.SIGTERM if scenario == "sigterm" else signal.SIGINT)
        began = time.time()
        try:
            code = live.wait(timeout=10)
        except subprocess.TimeoutExpired:
            live.kill()
            raise SystemExit("the program did not end")
        err = live.stderr.read()
        expect("terminate called" not in err and code >= 0, f"the program crashed (exit {code})", err)
        if scenario == "x_gone":
            expect(code == 1, f"exit {code}, expected 1", err)
            expect("sound stopped" in err, "no message about the lost display", err)
        else:
            expect(code == 0, f"exit {code}, expected 0 as for Escape", err)
            expect(time.time() - began < 3.0, "took longer than 3 s to end", err)
            expect("running silent" in err, "no message about the missing sound", err)
    finally:
        stop_server(server)


if __name__ == "__main__":
    main()
