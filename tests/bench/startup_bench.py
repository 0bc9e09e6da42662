#!/usr/bin/env python3
"""Benchmark, not a test: exec -> first painted page, and memory 10 s after
start, of the launcher's window beside two peers showing the same page:

  qv-game   build/bin/qv-game (the page from its embedded files)
  bare      the plainest WebKitGTK window, drawing as qv-game's does
            (tests/bench/bare_webview.cpp)
  chromium  chromium --app (the page over loopback HTTP, like bare)

    python3 tests/bench/startup_bench.py [--runs 5] [--settle 10]

Each run has a fresh Xvfb and a fresh profile; the three programs take turns
(qv-game, bare, chromium, then the next round shifted by one), so a drift in
the machine's load falls on all of them. "First painted page" is the same
for all three: the first screen grab that shows the page's logo
(tests/bench/screen_probe.c). Memory is the whole process tree (every
process of the program's session): total PSS and private bytes from
/proc/<pid>/smaps_rollup. Prints min/median/max of each and the ratios of
the medians. Needs gcc and g++, Xvfb, chromium and the WebKitGTK and X11
headers.
"""

import argparse
import functools
import http.server
import os
import pathlib
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parents[1]
SCREEN = (1280, 800)
sys.path.insert(0, str(HERE.parent / "host"))

import platforms  # noqa: E402
from turns import spread  # noqa: E402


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


def start_xvfb(screen=SCREEN):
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


def processes_where(test):
    """The processes for which `test(pid)` holds; one that ends while it is
    looked at is left out."""
    found = []
    for entry in filter(str.isdigit, os.listdir("/proc")):
        try:
            if test(int(entry)):
                found.append(int(entry))
        except OSError:
            pass
    return found


def session_members(sid):
    return processes_where(lambda pid: os.getsid(pid) == sid)


def tree_memory_kib(sid):
    """Total PSS and private memory of every process of the session."""
    pss = private = 0
    for pid in session_members(sid):
        try:
            text = pathlib.Path(f"/proc/{pid}/smaps_rollup").read_text()
        except OSError:
            continue
        for line in text.splitlines():
            name, _, rest = line.partition(":")
            if name == "Pss":
                pss += int(rest.split()[0])
            elif name in ("Private_Clean", "Private_Dirty"):
                private += int(rest.split()[0])
    return pss, private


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


def commands(helpers, url, profile):
    chromium = ["chromium", f"--app={url}", f"--user-data-dir={profile}", "--no-first-run",
                "--no-default-browser-check", "--window-position=0,0", "--window-size=1280,760",
                "--disable-features=Translate", "--password-store=basic"]
    if os.geteuid() == 0:
        chromium.append("--no-sandbox")
    return {
        "qv-game": [str(bin_dir() / "qv-game")],
        "bare": [str(helpers / "bare_webview"), url, "1280", "760"],
        "chromium": chromium,
    }


def one_run(name, helpers, url, folder, settle):
    xvfb, display = start_xvfb()
    try:
        env = private_env(folder, display)
        probe = subprocess.Popen([str(helpers / "screen_probe"), "30"], env=env, stdout=subprocess.PIPE, text=True)
        assert probe.stdout.readline().strip() == "ready"
        command = commands(helpers, url, folder / "profile")[name]
        start = time.monotonic()
        proc = subprocess.Popen(command, env=env, start_new_session=True,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        line = probe.stdout.readline().split()
        probe.wait()
        painted = float(line[1]) - start if line and line[0] == "painted" else None
        time.sleep(max(0.0, start + settle - time.monotonic()))
        pss, private = tree_memory_kib(proc.pid)
        end_session(proc, folder)
        return painted, pss, private
    finally:
        xvfb.kill()
        xvfb.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--settle", type=float, default=10.0, help="seconds from start to the memory reading")
    parser.add_argument("--only", nargs="*", default=["qv-game", "bare", "chromium"])
    args = parser.parse_args()
    folder = pathlib.Path(tempfile.mkdtemp(prefix="qv-startup-bench-"))
    server = serve_page()
    try:
        helpers = folder / "helpers"
        helpers.mkdir()
        build_helpers(helpers)
        url = f"http://127.0.0.1:{server.server_address[1]}/index.html"
        names = args.only
        results = {n: {"paint": [], "pss": [], "private": [], "missed": 0} for n in names}
        for run in range(args.runs):
            order = names[run % len(names):] + names[:run % len(names)]
            for name in order:
                work = folder / f"{name}-{run}"
                painted, pss, private = one_run(name, helpers, url, work, args.settle)
                shutil.rmtree(work, ignore_errors=True)
                r = results[name]
                if painted is None:
                    r["missed"] += 1
                else:
                    r["paint"].append(painted)
                r["pss"].append(pss)
                r["private"].append(private)
                shown = f"{painted:.3f} s" if painted is not None else "no logo"
                print(f"run {run + 1} {name:9s} paint {shown}  pss {pss / 1024:.0f} MiB  "
                      f"private {private / 1024:.0f} MiB", flush=True)
        print()
        for name in names:
            r = results[name]
            print(f"{name:9s} paint   {spread(r['paint'], ' s')}" + (f"  ({r['missed']} without logo)" if r["missed"] else ""))
            print(f"{'':9s} pss     {spread(r['pss'], ' MiB', 1 / 1024, 0)}")
            print(f"{'':9s} private {spread(r['private'], ' MiB', 1 / 1024, 0)}")
        if "qv-game" in names:
            base = results["qv-game"]
            for peer in names:
                if peer == "qv-game" or not results[peer]["paint"] or not base["paint"]:
                    continue
                p = results[peer]
                print(f"qv-game / {peer}: paint {statistics.median(base['paint']) / statistics.median(p['paint']):.2f}  "
                      f"pss {statistics.median(base['pss']) / statistics.median(p['pss']):.2f}  "
                      f"private {statistics.median(base['private']) / statistics.median(p['private']):.2f}")
    finally:
        server.shutdown()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
