"""What the benchmarks of the window share: the small helper programs they
build, an Xvfb of their own, a private environment on its display, the page
over loopback HTTP, the stand-in as a process, and ending a program's
session with whatever it started."""

import functools
import http.server
import json
import os
import pathlib
import signal
import ssl
import subprocess
import sys
import threading
import urllib.request

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parents[1]
sys.path.insert(0, str(HERE.parent / "host"))

import platforms  # noqa: E402
from proc_readings import processes_where, session_members  # noqa: E402


def bin_dir():
    return pathlib.Path(os.environ.get("QV_BIN_DIR", ROOT / "build" / "bin"))


def build_helpers(folder):
    webkit = subprocess.run(["pkg-config", "--cflags", "--libs", "webkit2gtk-4.1", "gtk+-3.0"],
                            check=True, capture_output=True, text=True).stdout.split()
    subprocess.run(["cc", "-O2", "-o", str(folder / "screen_probe"), str(HERE / "screen_probe.c"), "-lX11"],
                   check=True)
    # qv-game's own rendering choice, compiled in from its source.
    rendering = ROOT / "launcher" / "src" / "shell" / "gtk" / "rendering.cpp"
    subprocess.run(["c++", "-std=c++20", "-O2", "-I", str(ROOT / "launcher" / "src"), "-o",
                    str(folder / "bare_webview"), str(HERE / "bare_webview.cpp"), str(rendering), *webkit],
                   check=True)


def serve_page():
    """The page's folder over loopback HTTP, for the two peers."""
    handler = functools.partial(QuietHandler, directory=str(ROOT / "src"))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def start_xvfb(screen):
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", f"{screen[0]}x{screen[1]}x24",
                             "-nolisten", "tcp", "-br"], pass_fds=(write,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            raise RuntimeError("Xvfb did not start")
        number += chunk
    os.close(read)
    return xvfb, f":{number.decode().strip()}"


def private_env(folder, display):
    env = platforms.private_env(folder)
    env["DISPLAY"] = display
    env.pop("WAYLAND_DISPLAY", None)
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    return env


def run_helpers(folder):
    """Processes that carry the run's private environment but left its
    session: the session bus that D-Bus starts on demand for the display and
    the accessibility bus it starts in turn."""
    marker = f"XDG_RUNTIME_DIR={folder / 'runtime'}".encode()
    return processes_where(lambda pid: marker in pathlib.Path(f"/proc/{pid}/environ").read_bytes().split(b"\0"))


def end_session(proc, folder):
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    proc.wait()
    # Members that left the process group (none should) go the same way, and
    # so do the buses started for the run, which would pile up run by run.
    for pid in session_members(proc.pid) + run_helpers(folder):
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


class Standin:
    def __init__(self, folder):
        self.proc = subprocess.Popen([sys.executable, str(ROOT / "tests" / "standin" / "server.py"),
                                      "--certs", str(folder / "certs"), "--stdin-ends"],
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.info = json.loads(self.proc.stdout.readline())

    def launcher_args(self):
        i = self.info
        return ["--api-base=" + i["api_base"], "--ca-file=" + i["ca_file"], "--picture-host=" + i["picture_host"]]

    def updater_arg(self):
        return "--updater-endpoint=" + self.info["base"] + "/files/QV-GAME/updater.json?v={{current_version}}"

    def requests(self):
        context = ssl.create_default_context(cafile=self.info["ca_file"])
        with urllib.request.urlopen(self.info["base"] + "/__control/requests", context=context, timeout=30) as r:
            return json.loads(r.read())

    def end(self):
        self.proc.stdin.close()
        self.proc.wait(20)
