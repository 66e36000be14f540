"""A private Xvfb server for the live checks: each caller scans its own range of display numbers,
so checks that run at the same time never race for one display."""
import os
import subprocess
import time


def lock_holder(display):
    try:
        return int(open(f"/tmp/.X{display}-lock").read().strip())
    except (OSError, ValueError):
        return None


def display_free(display):
    """No lock file, or one left by an X server that is gone (a killed server leaves its lock)."""
    try:
        pid = int(open(f"/tmp/.X{display}-lock").read().strip())
    except (OSError, ValueError):
        return not os.path.exists(f"/tmp/.X{display}-lock")
    try:
        os.kill(pid, 0)
        return False
    except ProcessLookupError:
        return True
    except PermissionError:
        return False


def stop_server(server):
    """SIGTERM, so that the server removes its lock file and socket; SIGKILL only if it hangs."""
    if server.poll() is not None:
        return
    server.terminate()
    try:
        server.wait(timeout=10)
    except subprocess.TimeoutExpired:
        server.kill()


def start_xvfb(first_display, count=50):
    """(server, ":N") for the first display of the range that starts, or None when none does."""
    for display in range(first_display, first_display + count):
        if not display_free(display):
            continue
        server = subprocess.Popen(["Xvfb", f":{display}", "-screen", "0", "1280x720x24", "-nolisten", "tcp"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            # Ours only when its own pid holds the lock: a server started at the same moment by
            # another check may have won the display, and its socket is not ours.
            if os.path.exists(f"/tmp/.X11-unix/X{display}") and lock_holder(display) == server.pid:
                return server, f":{display}"
            if server.poll() is not None:
                break
            time.sleep(0.05)
        stop_server(server)
    return None
