#!/usr/bin/env python3
"""Checks of the Windows build (a cross build's driftwane.exe and windows-checks.exe) under Wine.

usage: wine_smoke.py --windows-build DIR --linux DRIFTWANE --compare COMPARE_MEDIA --work DIR CHECK

  imports     the program imports only system DLLs (objdump -p)
  zip         driftwane-windows.zip holds driftwane.exe, driftwane-tune.exe and driftwane-speak.exe
              (this build's), the starter library in patches/, the docs as text and README.txt
  tools       the zip unpacked: its driftwane-tune.exe builds the starter song from the library
              beside it and renders it (the same samples as the Linux build's render), and
              driftwane-speak.exe speaks; a patch changed in the library beside it changes the
              image; away from the library, or with a DRIFTWANE_PATCHES folder that is not there,
              the tool names the places it searched
  resources   windows-checks.exe resources: shader texts, atlas pixels, icon in the executable
  window      windows-checks.exe messages display: the window procedure's translation, the queue
              and the display mode change on a 1280 x 720 screen
  sound       windows-checks.exe sound: the DirectSound ring on a PulseAudio null sink
  screenshot  --screenshot at 1 s and 30 s matches the Linux build's pictures
  capture     --capture x.mp4 with no ffmpeg on PATH: one clear line and no file; with the encoder
              stand-in (the cross build's tests/windows/encoder/ffmpeg.exe) on PATH, and named by
              DRIFTWANE_FFMPEG with --jobs 2, every frame and the audio reach it: its record's
              checksums equal those of a folder capture of the same range; a failing encoder is
              reported and leaves nothing; folder frames equal the Linux build's
  live        starts full screen on a 1280 x 720 screen, renders, plays the soundtrack (recorded from
              the null sink, correlated with --render-audio), and ends with exit code 0 on Escape
              with no teardown error

Exit code 77 (skipped) when the cross build, Wine, Xvfb, PulseAudio or another helper is missing.
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zipfile

SKIP = 77
TITLE = "Quillmoth - Driftwane"
RECORD_SECONDS = 25
# DLLs every Windows installation has: the program may import these and nothing else. The C runtime
# (msvcrt) is the system's own; the C++ runtime and the thread library are linked in.
# Every Windows has these; ws2_32 is its sockets library, which the sync editor link uses.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "gdi32.dll", "opengl32.dll", "glu32.dll", "dsound.dll", "msvcrt.dll",
               "ws2_32.dll"}


def skip(reason):
    print(f"skipped: {reason}")
    sys.exit(SKIP)


def fail(reason):
    print(f"FAILED: {reason}")
    sys.exit(1)


def find_wine():
    for candidate in (os.environ.get("WINE"), shutil.which("wine64"), shutil.which("wine"), "/usr/lib/wine/wine64"):
        if candidate and os.path.isfile(candidate) and os.access(candidate, os.X_OK):
            return candidate
    return None


class Session:
    """Xvfb, optionally a PulseAudio null sink, and a Wine prefix with unmanaged windows."""

    def __init__(self, work, screen, with_sound):
        self.processes = []
        self.temp = tempfile.mkdtemp(prefix="driftwane-wine-")
        self.env = dict(os.environ, DRIFTWANE_NO_DIALOGS="1", WINEDEBUG="-all",
                        WINEPREFIX=os.path.join(work, "wineprefix"), WINEDLLOVERRIDES="mscoree,mshtml=")
        self.env.pop("SDL_VIDEODRIVER", None)
        self.wine = find_wine()
        if not self.wine:
            skip("wine is not installed")
        if not shutil.which("Xvfb"):
            skip("Xvfb is not installed")
        self.start_xvfb(screen)
        if with_sound:
            self.start_pulse()
        self.prepare_prefix()

    def start_xvfb(self, screen):
        for display in range(150, 200):
            if os.path.exists(f"/tmp/.X{display}-lock"):
                continue
            server = subprocess.Popen(["Xvfb", f":{display}", "-screen", "0", screen, "-nolisten", "tcp"],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            for _ in range(100):
                if os.path.exists(f"/tmp/.X11-unix/X{display}"):
                    self.processes.append(server)
                    self.env["DISPLAY"] = f":{display}"
                    return
                if server.poll() is not None:
                    break
                time.sleep(0.05)
            server.kill()
        fail("cannot start Xvfb")

    def start_pulse(self):
        if not shutil.which("pulseaudio") or not shutil.which("parec"):
            skip("pulseaudio or parec is not installed")
        socket = os.path.join(self.temp, "pulse")
        self.env["PULSE_SERVER"] = f"unix:{socket}"
        self.env["PULSE_RUNTIME_PATH"] = self.temp
        self.env["HOME"] = self.env.get("HOME", self.temp)
        server = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit",
             "-L", "module-null-sink sink_name=null rate=44100",
             "-L", f"module-native-protocol-unix auth-anonymous=1 socket={socket}"],
            env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.processes.append(server)
        for _ in range(100):
            if subprocess.run(["pactl", "info"], env=self.env, capture_output=True).returncode == 0:
                return
            if server.poll() is not None:
                break
            time.sleep(0.05)
        fail("cannot start the PulseAudio null sink")

    def prepare_prefix(self):
        # The first run creates the prefix (several seconds); DestroyWindow of a managed window
        # waits about 2 s for the window manager that Xvfb does not have.
        subprocess.run([self.wine, "reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v", "Managed", "/d", "N",
                        "/f"], env=self.env, capture_output=True, timeout=120)

    def run(self, args, timeout=120, cwd=None):
        return subprocess.run([self.wine, *args], env=self.env, capture_output=True, text=True, timeout=timeout,
                              cwd=cwd)

    def close(self):
        # The prefix's server ends a few seconds after its last program and saves the registry
        # then (the audio devices Wine found are kept there): wait for it rather than kill it.
        for name in ("wineserver", "wineserver64"):
            server = os.path.join(os.path.dirname(self.wine), name)
            if os.path.isfile(server):
                try:
                    subprocess.run([server, "-w"], env=self.env, capture_output=True, timeout=30)
                except subprocess.TimeoutExpired:
                    subprocess.run([server, "-k"], env=self.env, capture_output=True, timeout=30)
                break
        for process in reversed(self.processes):
            process.terminate()
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
        shutil.rmtree(self.temp, ignore_errors=True)


def check_imports(exe):
    objdump = shutil.which("x86_64-w64-mingw32-objdump") or shutil.which("objdump")
    if not objdump:
        skip("no objdump")
    out = subprocess.run([objdump, "-p", exe], capture_output=True, text=True, check=True).stdout
    dlls = sorted({line.split("DLL Name:")[1].strip().lower() for line in out.splitlines() if "DLL Name:" in line})
    print("imports:", ", ".join(dlls))
    others = [d for d in dlls if d not in SYSTEM_DLLS]
    if others:
        fail(f"imports beyond the system's DLLs: {others}")
    for needed in ("opengl32.dll", "dsound.dll", "user32.dll", "gdi32.dll"):
        if needed not in dlls:
            fail(f"{needed} is not imported")


ZIP_PROGRAMS = ["driftwane.exe", "driftwane-tune.exe", "driftwane-speak.exe"]


def check_zip(windows_build, exe):
    path = os.path.join(windows_build, "driftwane-windows.zip")
    if not os.path.isfile(path):
        skip(f"{path} is not built")
    starter = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "patches")
    with zipfile.ZipFile(path) as archive:
        names = sorted(n for n in archive.namelist() if not n.endswith("/"))
        print("zip:", ", ".join(names))
        wanted = ["driftwane-windows/README.txt"] + [f"driftwane-windows/{p}" for p in ZIP_PROGRAMS]
        wanted += [f"driftwane-windows/patches/{f}" for f in os.listdir(starter)]
        wanted += ["driftwane-windows/docs/README.txt"]
        missing = sorted(set(wanted) - set(names))
        if missing:
            fail(f"the zip lacks {missing}")
        docs = [n for n in names if n.startswith("driftwane-windows/docs/")]
        if any(not n.endswith(".txt") or b"\n" in archive.read(n).replace(b"\r\n", b"") for n in docs):
            fail("the docs are not text files with Windows line ends")
        for program in ZIP_PROGRAMS:
            built = os.path.join(windows_build, "app" if program == "driftwane.exe" else
                                 os.path.join("tools", program.split(".")[0].split("-")[-1]), program)
            if archive.read(f"driftwane-windows/{program}") != open(built, "rb").read():
                fail(f"the zip's {program} is not the one of this build")
        if b"driftwane.exe" not in archive.read("driftwane-windows/README.txt"):
            fail("the readme does not say what to run")


def check_tools(args, work):
    """The unpacked zip's tools under Wine, finding the starter library beside them."""
    path = os.path.join(args.windows_build, "driftwane-windows.zip")
    if not os.path.isfile(path):
        skip(f"{path} is not built")
    tune_linux = os.path.join(os.path.dirname(args.linux), "..", "tools", "tune", "driftwane-tune")
    unpacked = os.path.join(work, "zip")
    shutil.rmtree(unpacked, ignore_errors=True)
    with zipfile.ZipFile(path) as archive:
        archive.extractall(unpacked)
    folder = os.path.join(unpacked, "driftwane-windows")
    session = Session(work, "640x480x24", with_sound=False)
    try:
        session.env.pop("DRIFTWANE_PATCHES", None)
        song = windows_path(os.path.join(folder, "patches", "tour.song"))
        result = session.run([os.path.join(folder, "driftwane-tune.exe"), "--help"], cwd=work)
        if result.returncode != 0 or "usage: driftwane-tune" not in result.stdout:
            fail(f"driftwane-tune.exe --help: {result.returncode} {result.stdout} {result.stderr}")
        tune = os.path.join(work, "tour.bin")
        result = session.run([os.path.join(folder, "driftwane-tune.exe"), "build", song, "-o", windows_path(tune)],
                             cwd=work)
        if result.returncode != 0:
            fail(f"driftwane-tune.exe build of the starter song: {result.stderr.strip()}")
        wav = os.path.join(work, "tour-windows.wav")
        result = session.run([os.path.join(folder, "driftwane-tune.exe"), "render", windows_path(tune), "-o",
                              windows_path(wav), "--seconds", "3"], cwd=work)
        if result.returncode != 0:
            fail(f"driftwane-tune.exe render: {result.stderr.strip()}")
        # The same image rendered by the Linux build: the same samples.
        if os.path.isfile(tune_linux):
            linux_wav = os.path.join(work, "tour-linux.wav")
            subprocess.run([tune_linux, "render", tune, "-o", linux_wav, "--seconds", "3"], check=True,
                           capture_output=True)
            if open(linux_wav, "rb").read() != open(wav, "rb").read():
                fail("the Windows render of the starter song differs from the Linux build's")
        elif os.path.getsize(wav) != 44 + 3 * 44100 * 4:
            fail("the Windows render is not 3 s long")
        # The library beside the program is the one read: a patch changed there changes the image.
        with open(os.path.join(folder, "patches", "kick.patch"), "a") as patch:
            patch.write("route velocity -> env1.amplify 0\n")
        changed = os.path.join(work, "tour-changed.bin")
        result = session.run([os.path.join(folder, "driftwane-tune.exe"), "build", song, "-o",
                              windows_path(changed)], cwd=work)
        if result.returncode != 0 or open(changed, "rb").read() == open(tune, "rb").read():
            fail(f"driftwane-tune.exe did not read the library beside it: {result.returncode} {result.stderr}")
        speech = os.path.join(work, "speak.wav")
        result = session.run([os.path.join(folder, "driftwane-speak.exe"), "3h eh l ow", "-o", windows_path(speech)],
                             cwd=work)
        if result.returncode != 0 or os.path.getsize(speech) <= 44:
            fail(f"driftwane-speak.exe: {result.returncode} {result.stderr.strip()}")
        # Moved away from the library, the tool names the places it searched.
        alone = os.path.join(work, "alone")
        os.makedirs(alone, exist_ok=True)
        shutil.copy(os.path.join(folder, "driftwane-tune.exe"), alone)
        result = session.run([os.path.join(alone, "driftwane-tune.exe"), "build", song, "-o",
                              windows_path(os.path.join(work, "alone.bin"))], cwd=work)
        if result.returncode == 0 or f"looked in {windows_path(work)}\\share\\driftwane\\patches, " \
                                     f"{windows_path(alone)}\\patches" not in result.stderr:
            fail(f"driftwane-tune.exe away from its library: {result.returncode} {result.stderr.strip()}")
        print(result.stderr.strip())
        # A library named by DRIFTWANE_PATCHES that is not there is reported with the place searched.
        session.env["DRIFTWANE_PATCHES"] = "C:\\no-such-library"
        result = session.run([os.path.join(folder, "driftwane-tune.exe"), "build", song, "-o",
                              windows_path(os.path.join(work, "alone.bin"))], cwd=work)
        del session.env["DRIFTWANE_PATCHES"]
        if result.returncode == 0 or "no starter patch library: looked in C:\\no-such-library" not in result.stderr:
            fail(f"driftwane-tune.exe without a library: {result.returncode} {result.stderr.strip()}")
        print(result.stderr.strip())
    finally:
        session.close()


def capture_screen(env):
    """The whole screen as (width, height, pixel(x, y) -> (r, g, b))."""
    with tempfile.NamedTemporaryFile(suffix=".xwd") as f:
        subprocess.run(["xwd", "-root", "-silent", "-out", f.name], env=env, check=True, timeout=20)
        data = open(f.name, "rb").read()
    fields = struct.unpack(">25I", data[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line, ncolors = fields[7], fields[11], fields[12], fields[19]
    step = bits_per_pixel // 8
    offset = header_size + ncolors * 12

    def pixel(x, y):
        at = offset + y * bytes_per_line + x * step
        value = int.from_bytes(data[at:at + step], "little" if byte_order == 0 else "big")
        return (value >> 16) & 255, (value >> 8) & 255, value & 255

    return width, height, pixel


def lit_samples(pixel, width, height):
    return sum(1 for y in range(0, height, 4) for x in range(0, width, 4) if sum(pixel(x, y)) > 120)


def check_screenshot(args, exe, work):
    session = Session(work, "1600x900x24", with_sound=False)  # room for the window and its frame
    try:
        shots = [(1, "one"), (30, "thirty")]
        flags = []
        for seconds, name in shots:
            flags += ["--screenshot", f"{seconds}:{os.path.join(work, 'windows_' + name + '.png')}"]
        result = session.run([exe, *flags], timeout=150)
        if result.returncode != 0 or "ERROR" in result.stderr:
            fail(f"driftwane.exe --screenshot ended with {result.returncode}: {result.stderr.strip()}")
    finally:
        session.close()
    linux_flags = []
    for seconds, name in shots:
        linux_flags += ["--screenshot", f"{seconds}:{os.path.join(work, 'linux_' + name + '.png')}"]
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", SDL_AUDIODRIVER="dummy", DRIFTWANE_NO_DIALOGS="1")
    result = subprocess.run([args.linux, *linux_flags], env=env, capture_output=True, text=True, timeout=150)
    if result.returncode != 0:
        fail(f"the Linux build's --screenshot ended with {result.returncode}: {result.stderr.strip()}")
    for _, name in shots:
        compared = subprocess.run([args.compare, "image", os.path.join(work, f"linux_{name}.png"),
                                   os.path.join(work, f"windows_{name}.png"), "2.0", "0.005"],
                                  capture_output=True, text=True)
        print(f"{name}: {compared.stdout.strip()}{compared.stderr.strip()}")
        if compared.returncode != 0:
            fail(f"the screenshots at {name} differ beyond the tolerance")


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def record_lines(path):
    """The frame and audio lines of the encoder stand-in's record."""
    with open(path) as f:
        return [line for line in f.read().splitlines() if line.startswith(("frame ", "audio "))]


def check_capture(args, exe, work):
    encoder_dir = os.path.join(args.windows_build, "tests", "windows", "encoder")
    if not os.path.isfile(os.path.join(encoder_dir, "ffmpeg.exe")):
        skip(f"{encoder_dir}/ffmpeg.exe (the encoder stand-in) is not built (scripts/build_windows.sh builds it)")
    session = Session(work, "1600x900x24", with_sound=False)
    video = os.path.join(work, "windows_capture.mp4")
    folder = os.path.join(work, "windows_frames")
    span = ["--from", "30", "--to", "34", "--size", "640x360", "--fps", "10"]  # 40 frames
    shutil.rmtree(folder, ignore_errors=True)
    for name in ("my capture.mp4", "windows_jobs2.mp4"):
        if os.path.exists(os.path.join(work, name)):
            os.remove(os.path.join(work, name))
    try:
        # Only the system's folders on PATH: no ffmpeg.exe there.
        session.env["WINEPATH"] = ""
        missing = session.run([exe, "--capture", video, "--to", "1", "--size", "640x360"], timeout=120)
        lines = [line for line in missing.stderr.splitlines() if line.strip()]
        print("without ffmpeg:", missing.stderr.strip())
        if missing.returncode != 1 or not any("ffmpeg" in line and "PATH" in line for line in lines):
            fail(f"no clear error without ffmpeg (exit {missing.returncode}): {missing.stderr.strip()}")
        if os.path.exists(video):
            fail("a refused capture left a file")

        # The stand-in found on PATH: the frames go down a Windows pipe, the audio is muxed in, all
        # under a bare output name with a space (the arguments arrive intact through CreateProcess).
        session.env["WINEPATH"] = windows_path(encoder_dir)
        made = session.run([exe, "--capture", "my capture.mp4", *span, "--jobs", "1"], timeout=150, cwd=work)
        if made.returncode != 0:
            fail(f"--capture x.mp4 with the encoder on PATH ended with {made.returncode}: {made.stderr.strip()}")
        record = os.path.join(work, "my capture.mp4")
        with open(record) as f:
            head = f.read().splitlines()[:2]
        print("encoder record:", head)
        if head[1:] != ["video 640x360 10 libx264 yuv420p veryfast crf 18"]:
            fail(f"the encoder was not given the picture and settings of the capture: {head}")
        if any(name.startswith(".my capture") for name in os.listdir(work)):
            fail("the capture left working files behind")
        made = session.run([exe, "--capture", folder, *span, "--jobs", "1"], timeout=150)
        if made.returncode != 0:
            fail(f"driftwane.exe --capture FOLDER ended with {made.returncode}: {made.stderr.strip()}")
        # Two segment processes, each with its own encoder, joined: the same frames and audio. The
        # encoder named by DRIFTWANE_FFMPEG is used with nothing on PATH.
        session.env["WINEPATH"] = ""
        session.env["DRIFTWANE_FFMPEG"] = windows_path(os.path.join(encoder_dir, "ffmpeg.exe"))
        made = session.run([exe, "--capture", "windows_jobs2.mp4", *span, "--jobs", "2"], timeout=150, cwd=work)
        del session.env["DRIFTWANE_FFMPEG"]
        if made.returncode != 0 or "2 processes at once" not in made.stderr:
            fail(f"--capture x.mp4 --jobs 2 ended with {made.returncode}: {made.stderr.strip()}")

        # A failing encoder (one that reads no frame and ends) is reported, and leaves nothing.
        failing = os.path.join(work, "fake-ffmpeg.sh")
        with open(failing, "w") as f:
            f.write("#!/bin/sh\nexit 0\n")
        os.chmod(failing, 0o755)
        session.env["DRIFTWANE_FFMPEG"] = windows_path(failing)
        named = session.run([exe, "--capture", "broken capture.mp4", "--to", "0.5", "--size", "400x225", "--fps", "10",
                             "--jobs", "1"], timeout=150, cwd=work)
        del session.env["DRIFTWANE_FFMPEG"]
        if named.returncode != 1 or "ffmpeg stopped taking frames" not in named.stderr:
            fail(f"a failing encoder was not reported (exit {named.returncode}): {named.stderr.strip()}")
        if any(name.startswith(".broken capture") or name == "broken capture.mp4" for name in os.listdir(work)):
            fail("the failed capture left files behind")

        # Two processes of the Windows build itself (started, fed their segments and followed through
        # pipes) give the same files as one.
        one, two = os.path.join(work, "windows_jobs1"), os.path.join(work, "windows_jobs2")
        for path, jobs in ((one, "1"), (two, "2")):
            shutil.rmtree(path, ignore_errors=True)
            made = session.run([exe, "--capture", path, "--from", "20", "--to", "24", "--size", "400x225", "--fps",
                                "10", "--jobs", jobs], timeout=300)
            if made.returncode != 0:
                fail(f"driftwane.exe --capture FOLDER --jobs {jobs} ended with {made.returncode}: {made.stderr.strip()}")
        print("--jobs 2:", made.stderr.strip().splitlines()[-1] if made.stderr.strip() else "")
        names = sorted(os.listdir(one))
        if len(names) != 41 or names != sorted(os.listdir(two)):
            fail(f"--jobs 1 wrote {len(names)} files, --jobs 2 {len(os.listdir(two))}")
        for name in names:
            if open(os.path.join(one, name), "rb").read() != open(os.path.join(two, name), "rb").read():
                fail(f"{name} differs between --jobs 1 and --jobs 2 in the Windows build")
    finally:
        session.close()

    # Every frame reached the encoder as drawn, and all of the audio: the record's checksums are
    # those of the folder capture's decoded frames and audio.wav.
    sums = subprocess.run([args.compare, "sums", folder, "40"], capture_output=True, text=True)
    if sums.returncode != 0:
        fail(f"cannot sum the folder capture: {sums.stderr.strip()}")
    expected = sums.stdout.splitlines()
    got = record_lines(record)
    if len(got) != 41 or got != expected:
        differing = [i for i, (a, b) in enumerate(zip(got, expected)) if a != b]
        fail(f"the encoder got {len(got) - 1} frames and audio; differing lines {differing[:5]} of {len(expected)}")
    if record_lines(os.path.join(work, "windows_jobs2.mp4")) != expected:
        fail("--jobs 2 gave the encoders other frames or audio than the folder capture holds")
    print(f"encoder received 40 frames and {got[-1].split()[1]} audio bytes, checksums equal to the folder capture's")

    linux = os.path.join(work, "linux_frames")
    shutil.rmtree(linux, ignore_errors=True)
    env = dict(os.environ, SDL_VIDEODRIVER="offscreen", DRIFTWANE_NO_DIALOGS="1")
    result = subprocess.run([args.linux, "--capture", linux, *span, "--jobs", "1"], env=env, capture_output=True,
                            text=True, timeout=150)
    if result.returncode != 0:
        fail(f"the Linux build's folder capture ended with {result.returncode}: {result.stderr.strip()}")
    for name in ("frame_000000.png", "frame_000039.png"):
        compared = subprocess.run([args.compare, "image", os.path.join(linux, name), os.path.join(folder, name),
                                   "2.0", "0.005"], capture_output=True, text=True)
        print(f"{name}: {compared.stdout.strip()}{compared.stderr.strip()}")
        if compared.returncode != 0:
            fail(f"the Windows capture's {name} differs from the Linux build's beyond the tolerance")
    # Both builds draw through the same rasterizer here: the bytes themselves agree.
    linux_sums = subprocess.run([args.compare, "sums", linux, "40"], capture_output=True, text=True).stdout.splitlines()
    same = sum(a == b for a, b in zip(linux_sums, expected))
    print(f"the Linux build's capture has the same bytes in {same} of {len(expected)} checksums (frames and audio)")
    if linux_sums != expected:
        fail("the frames or audio the Windows build encoded differ from the Linux build's capture of the range")


def check_live(args, exe, work, full_screen=True):
    """Full screen: the mode change, a drawn screen, Escape and a clean teardown. With full_screen
    false the program runs in a small window instead, so that the software rasterizer leaves the
    processor to Wine's sound mixer even on a two-core machine, and the recorded sound is compared
    with the offline render."""
    session = Session(work, "1280x720x24", with_sound=True)
    recording_path = os.path.join(work, "live_recording.raw")
    reference_path = os.path.join(work, "render_audio.wav")
    recorder = program = None
    try:
        with open(recording_path, "wb") as out:
            recorder = subprocess.Popen(["parec", "-d", "null.monitor", "--rate=44100", "--format=s16le",
                                         "--channels=2", "--raw"], env=session.env, stdout=out)
        # The software rasterizer leaves a share of the processor to Wine's sound mixer.
        live_env = dict(session.env, LP_NUM_THREADS=str(max(1, (os.cpu_count() or 2) // 2)))
        program_args = [] if full_screen else ["--window", "--size", "400x225"]
        program = subprocess.Popen([session.wine, exe, *program_args], env=live_env, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True)
        started = time.time()
        window = None
        while time.time() - started < 60 and not window:
            if program.poll() is not None:
                fail(f"driftwane.exe ended early with {program.returncode}: {program.stderr.read().strip()}")
            found = subprocess.run(["xdotool", "search", "--name", TITLE], env=session.env, capture_output=True,
                                   text=True)
            window = found.stdout.split()[-1] if found.returncode == 0 and found.stdout.split() else None
            time.sleep(0.2)
        if not window:
            fail("no window appeared")
        geometry = subprocess.run(["xdotool", "getwindowgeometry", window], env=session.env, capture_output=True,
                                  text=True).stdout
        print(" ".join(geometry.split()))
        if full_screen and ("Position: 0,0" not in geometry or "1280x720" not in geometry):
            fail("the window is not a 1280 x 720 full-screen window at the top-left corner")
        # The soundtrack plays for a while; the picture is checked meanwhile.
        time.sleep(3)
        width, height, pixel = capture_screen(session.env)
        lit = lit_samples(pixel, width, height)
        print(f"screen {width}x{height}: {lit} lit samples of {(width // 4) * (height // 4)}")
        if lit < (200 if full_screen else 20):
            fail("nothing is drawn on the screen")
        # Enough of the soundtrack for the comparison (the null sink paces the recording).
        while (not full_screen and os.path.getsize(recording_path) < RECORD_SECONDS * 176400 and
               time.time() - started < 60):
            time.sleep(0.2)
        if program.poll() is not None:
            fail(f"driftwane.exe ended before Escape with {program.returncode}")
        subprocess.run(["xdotool", "key", "Escape"], env=session.env, capture_output=True, timeout=20)
        pressed = time.time()
        try:
            code = program.wait(timeout=10)
        except subprocess.TimeoutExpired:
            fail("driftwane.exe did not end within 10 s of Escape")
        print(f"exit code {code} {time.time() - pressed:.2f} s after Escape")
        errors = program.stderr.read().strip()
        if code != 0:
            fail(f"exit code {code}: {errors}")
        # Every release of the window teardown succeeded: no "SHUTDOWN ERROR" report.
        if "ERROR" in errors:
            fail(f"the program reported: {errors}")
    finally:
        if program and program.poll() is None:
            program.kill()
        if recorder:
            recorder.terminate()
            recorder.wait(timeout=10)
        session.close()
    if full_screen:
        return

    render = subprocess.run([args.linux, "--render-audio", reference_path], capture_output=True, text=True,
                            timeout=150)
    if render.returncode != 0:
        fail(f"--render-audio ended with {render.returncode}")
    # On a loaded machine the Wine and PulseAudio path now and then slips a few samples (or a few
    # milliseconds) against its clock; most runs here record the render sample for sample. The
    # comparison prints the correlation over 10 s at one alignment and with each quarter second
    # aligned again within 5.8 ms (that one must reach 0.99), listing every slip; the stretch
    # compared starts at 3 s and moves on by a second while it does not match.
    best = None
    for skip_seconds in range(3, RECORD_SECONDS - 10):
        compared = subprocess.run([args.compare, "audio", recording_path, reference_path, str(skip_seconds), "10",
                                   "0.99"], capture_output=True, text=True)
        print(compared.stdout.strip(), compared.stderr.strip())
        if compared.returncode == 0:
            best = skip_seconds
            break
    if best is None:
        fail("no 10 s of the recording match the offline render")


def run_checks(exe_dir, work, names, with_sound, screen="1280x720x24"):
    checks = os.path.join(exe_dir, "tests", "windows", "windows-checks.exe")
    if not os.path.isfile(checks):
        skip(f"{checks} is not built")
    session = Session(work, screen, with_sound=with_sound)
    try:
        result = session.run([checks, *names], timeout=120)
    finally:
        session.close()
    print(result.stdout.strip())
    if result.returncode != 0:
        fail(f"windows-checks.exe {' '.join(names)} ended with {result.returncode} {result.stderr.strip()}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--windows-build", required=True)
    parser.add_argument("--linux", required=True)
    parser.add_argument("--compare", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("check", choices=["imports", "zip", "tools", "resources", "window", "sound", "screenshot", "capture",
                                          "live"])
    args = parser.parse_args()
    exe = os.path.join(args.windows_build, "app", "driftwane.exe")
    if not os.path.isfile(exe):
        skip(f"{exe} is not built (scripts/build_windows.sh builds it)")
    work = os.path.join(args.work, "work")
    os.makedirs(work, exist_ok=True)
    if args.check == "imports":
        check_imports(exe)
    elif args.check == "zip":
        check_zip(args.windows_build, exe)
    elif args.check == "tools":
        check_tools(args, work)
    elif args.check == "resources":
        run_checks(args.windows_build, work, ["resources"], with_sound=False)
    elif args.check == "window":
        run_checks(args.windows_build, work, ["messages", "display"], with_sound=False)
    elif args.check == "sound":
        run_checks(args.windows_build, work, ["sound"], with_sound=True)
    elif args.check == "screenshot":
        check_screenshot(args, exe, work)
    elif args.check == "capture":
        check_capture(args, exe, work)
    else:
        check_live(args, exe, work, full_screen=True)
        check_live(args, exe, work, full_screen=False)
    print("passed")


if __name__ == "__main__":
    main()
